// The configuration file reader and the predicate compiler.
#pragma once

#include <string>

bool read_config(const std::string& file_name);
