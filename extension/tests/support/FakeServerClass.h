#pragma once
// The memory server's class answered in this process by fake servers, for the tests that
// must force a fault (a device that never answers): every object the extension creates is a
// FakeMemApi, kept here for inspection. Revoked at destruction.

#include <vector>

#include "memapi/testsupport/FakeMemApi.h"
#include "sdk/base/IPtr.h"

namespace qb::test {

class FakeServerClass {
public:
    FakeServerClass();
    ~FakeServerClass();
    FakeServerClass(const FakeServerClass&) = delete;
    FakeServerClass& operator=(const FakeServerClass&) = delete;

    // The servers made so far, oldest first (the class holds a reference to each).
    std::vector<qb::test::FakeMemApi*> servers() const;

private:
    class Factory;
    Factory* factory_;
    unsigned cookie_ = 0;
};

} // namespace qb::test
