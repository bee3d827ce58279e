#include <gtest/gtest.h>

#include "platform/app/msgbox.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // No test may block on a message box.
  app::SetMessageBoxSink([](const app::MessageBoxRequest&) { return app::MsgResult::Ok; });
  return RUN_ALL_TESTS();
}
