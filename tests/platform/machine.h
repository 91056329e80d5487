// A virtual PC for the platform tests: a headless backend with a key script,
// attached (power-on state) for the lifetime of the fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"

namespace numbo_test {

inline std::unique_ptr<pc::headless::HeadlessBackend> MakeMachine(const std::string& script,
                                                                  pc::headless::Options options = {}) {
    auto backend = std::make_unique<pc::headless::HeadlessBackend>(pc::headless::ParseKeyScript(script, "test.keys"),
                                                                   std::move(options));
    pc::Attach(backend.get());
    return backend;
}

class Machine : public ::testing::Test {
protected:
    void Boot(const std::string& script = "", pc::headless::Options options = {}) {
        backend_ = MakeMachine(script, std::move(options));
    }
    void SetUp() override { Boot(); }
    void TearDown() override { pc::Attach(nullptr); }
    pc::headless::HeadlessBackend& backend() { return *backend_; }

private:
    std::unique_ptr<pc::headless::HeadlessBackend> backend_;
};

}  // namespace numbo_test
