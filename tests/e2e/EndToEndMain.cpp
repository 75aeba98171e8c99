// Main of the end-to-end tests: a network of their own (see PrivateNamespaces.h),
// entered before anything starts a thread, and a private temporary folder in there.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include "e2e/PrivateNamespaces.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
  e2e::SetPrivateNamespacesFailure(e2e::EnterPrivateNamespaces());
  test::TempDir tmp;
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  chmod(tmp.Path().c_str(), 0711);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
