#include "driver/driver.h"

void rerank_homologs() {}
void set_paralog_counts() {}
