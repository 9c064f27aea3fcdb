// The toolkit, the application object and the program's resources and classes,
// as the program's units would set them up, for tests of the main window.
//
// The program file is placed in a private folder that holds a copy of the
// default data.mdb, and the settings live there too, so that a window built
// here never writes to the build's database or reads the user's password.

#include "AdoClasses.h"
#include "Com.h"
#include "Graphics.h"
#include "PlatformUnits.h"
#include "TApplication.h"
#include "ProgramFolder.h"
#include "VarnoctUnits.h"


#include <gtest/gtest.h>

#include <memory>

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
        ado::registerAdoClasses();
        vcl::registerPictureFormat("JPEG", std::string("\xFF\xD8", 2), vcl::decodeJpeg);
        rtl::comInitialize(rtl::ComModel::ApartmentThreaded);

        programFolder_ = std::make_unique<testsupport::ProgramFolder>();
        ASSERT_TRUE(programFolder_->isValid());
        programFolder_->useForSettings();
        ASSERT_TRUE(programFolder_->copyDefaultDatabase());
        vcl::Application->setExeName(programFolder_->programFile());
    }
    void TearDown() override
    {
        vcl::stopControls();
        rtl::comUninitialize();
        programFolder_.reset();
    }

private:
    std::unique_ptr<testsupport::ProgramFolder> programFolder_;
};
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);
}  // namespace
