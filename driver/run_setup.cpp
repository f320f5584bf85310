#include "driver/driver.h"

int set_up_run(const std::string&, const std::string&) { return 2; }
void print_predicate() {}
