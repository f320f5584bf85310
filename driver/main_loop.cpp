#include "driver/driver.h"

int32_t run_main_loop() { return 0; }
