#include "driver/driver.h"

bool read_data_files() { return false; }
void set_up_logging() {}
