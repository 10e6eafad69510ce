#pragma once

// Test helper: the program folder (ZM_HOME), and with it "Mixes.Ini", in a temporary folder
// for the helper's lifetime; the folder before it is put back afterwards.

#include <cstdlib>
#include <string>

#include "platform/testing/TempFolder.h"

class MixShapesTestFolder {
public:
    MixShapesTestFolder()
    {
        const char* before = std::getenv("ZM_HOME");
        hadHome_ = before != nullptr;
        previous_ = before ? before : "";
        setenv("ZM_HOME", folder.path().c_str(), 1);
    }
    ~MixShapesTestFolder()
    {
        if (hadHome_)
            setenv("ZM_HOME", previous_.c_str(), 1);
        else
            unsetenv("ZM_HOME");
    }
    MixShapesTestFolder(const MixShapesTestFolder&) = delete;
    MixShapesTestFolder& operator=(const MixShapesTestFolder&) = delete;

    TempFolder folder;

private:
    bool hadHome_ = false;
    std::string previous_;
};
