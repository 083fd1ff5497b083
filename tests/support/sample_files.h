// Sound files that a script made before the test program ran, in the
// folder an environment variable names, loaded and played through bass.dll
// on the fixture's no-sound device.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bass_fixture.h"
#include "stderrcapture.h"

namespace basstest {

class SampleFilesFixture : public BassFixture
{
protected:
    // `variable` names the folder; `maker` is the script that fills it.
    SampleFilesFixture(const char* variable, const char* maker) : variable_(variable), maker_(maker) {}

    void SetUp() override
    {
        ASSERT_FALSE(Folder().empty()) << variable_ << " is not set: run " << maker_ << ", which makes the files";
        BassFixture::SetUp();
    }
    std::string Folder() const
    {
        const char* folder = getenv(variable_);
        return folder ? folder : "";
    }
    std::string PathOf(const std::string& name) const { return Folder() + "\\" + name; }
    // Loads a file through BASS_SampleLoad; `log` gets what bass.dll wrote
    // to standard error meanwhile.
    HSAMPLE Load(const std::string& name, std::string* log)
    {
        StderrCapture capture(PathOf("bass_log.txt"));
        HSAMPLE h = BASS_SampleLoad(FALSE, PathOf(name).c_str(), 0, 0, 1, 0);
        *log = capture.Text();
        return h;
    }
    // Plays the sample once at the mixing rate, full volume, centre, and
    // returns the mixed frames (left, right) until some time after its end.
    std::vector<short> PlayBack(HSAMPLE h, uint32_t frames)
    {
        if (!BASS_SamplePlayEx(h, 0, int(kMixRate), 100, 0, FALSE))
            return {};
        return Render(frames * 1000 / kMixRate + 50);
    }

private:
    const char* variable_;
    const char* maker_;
};

}  // namespace basstest
