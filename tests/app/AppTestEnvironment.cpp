// The toolkit, the application object and the program's resources and classes,
// as the program's units would set them up, for tests of the main window.

#include "Graphics.h"
#include "PlatformUnits.h"
#include "TApplication.h"
#include "VarnoctUnits.h"

#include <gtest/gtest.h>

namespace {
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static char name[] = "Varnoct";
        static char* argv[] = {name, nullptr};
        vcl::setCommandLine(1, argv);
        registerVarnoctResources();  // the program file's resources are there before anything starts
        vcl::startControls();
        vcl::registerStandardClasses();
        vcl::registerPictureFormat("JPEG", std::string("\xFF\xD8", 2), vcl::decodeJpeg);
    }
    void TearDown() override { vcl::stopControls(); }
};
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);
}  // namespace
