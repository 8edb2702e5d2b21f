// Linked into a test program whose code creates FDT value objects by class id outside any
// fixture: FdtModel is registered into a private registry for the whole program, so the outcome
// never depends on what the user's own registry holds.
#include <memory>

#include "testing/FdtModelFixture.h"

namespace {

class FdtModelEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_FALSE(qz::testing::FdtModelPath().empty()) << "QZ_FDTMODEL is not set";
        fdt_ = std::make_unique<qz::testing::FdtModelRegistration>();
        ASSERT_TRUE(fdt_->Ok()) << "registering " << qz::testing::FdtModelPath() << " failed";
    }
    void TearDown() override { fdt_.reset(); }

private:
    std::unique_ptr<qz::testing::FdtModelRegistration> fdt_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FdtModelEnvironment);

}  // namespace
