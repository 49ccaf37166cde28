// Export tests (being written).
#include <gtest/gtest.h>
