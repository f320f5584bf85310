#include "config/config_reader.h"

bool read_config(const std::string&) { return false; }
