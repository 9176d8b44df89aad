// The rc-file reader; see rcfile.h.
#include "rcfile.h"

void parse_rcfile(const char*, const RcKey*) {}
