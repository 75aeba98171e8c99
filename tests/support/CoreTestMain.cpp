// Main of the core and end-to-end tests: a private temporary folder for everything the tests
// and the programs they start make there.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include "support/TempDir.h"

int main(int argc, char** argv) {
  test::TempDir tmp;
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  // Passable (not readable) for others: some tests act as another user in folders below it.
  chmod(tmp.Path().c_str(), 0711);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
