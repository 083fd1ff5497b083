// The 2-D services of the render layer that the Application drives. The
// quad batch, the fonts, the console view and the lens flares are not part
// of the build yet: loading and releasing have nothing to do, and the
// console is not drawn.
#include "appprivate.h"

void AppLoadLensFlares() {}
void AppReleaseLensFlares() {}
void AppReleaseFonts() {}
void AppDrawConsole(RenderDevice* device, Console* console) {}

#include "console.h"
#include "enginecore.h"

void AppRunBenchmark()
{
    if (engineCore.consolePtr)
        engineCore.consolePtr->Print("benchmark is not available yet\n");
}
