// Which builds of a loop a test can run on this processor: a build it lacks is named in the test's
// output (once per test) and its XML record, never passed over silently.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

template <typename Variant>
bool processorRunsHere(const Variant& loop) {
    if (loop.usable) return true;
    static std::set<std::string> said;
    const std::string key = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "/" + loop.name;
    if (said.insert(key).second) {
        std::printf("[  NOT RUN ] the %s loop: this processor lacks its instructions\n", loop.name);
        testing::Test::RecordProperty(std::string("not_run_") + loop.name, "this processor lacks its instructions");
    }
    return false;
}
