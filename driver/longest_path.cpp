#include "driver/driver.h"

void find_longest_path() {}
void mark_needed_species() {}
