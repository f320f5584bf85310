#include "driver/driver.h"

void print_statistics() {}
void finish_run(int32_t) {}
