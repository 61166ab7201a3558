#include "movieedit_test_support.h"
