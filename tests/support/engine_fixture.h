#pragma once
// An engine on the recording null device, in a test world of its own (an empty folder).
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/test_world.h"

class EngineFixture : public ::testing::Test, protected TestWorld {
protected:
  EngineFixture() : TestWorld("tarn-engine") {}
  void SetUp() override { StartEngine(); }
  void TearDown() override { Stop(); }

  void InitEngine() { engine->Init(form.get(), 800, 600, 32); }

  std::filesystem::path& dir_ = folder;
  std::unique_ptr<app::Form>& form = window;
};
