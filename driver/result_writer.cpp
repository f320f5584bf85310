#include "driver/driver.h"

void write_heading() {}
void write_result_block(Gene*, const std::vector<Group>&) {}
