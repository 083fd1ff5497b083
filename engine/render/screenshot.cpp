// Screenshots: the render target copied into a system-memory surface and
// written as an uncompressed TGA to the first free "screen%02u.tga".
#include "d3d8device.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>

#include <vector>

#include "renderutil.h"
#include "stringkvx.h"

// Creates the first screen%02u.tga that does not exist yet; the create is
// exclusive, so an existing file is never overwritten. Null on failure.
static FILE* CreateScreenshotFile(char* name, size_t size)
{
    // The longest name, screen4294967295.tga, takes 21 bytes with its terminator. On failure name
    // still holds the last one tried, which the caller logs.
    for (unsigned n = 0;; ++n) {
        snprintf(name, size, "screen%02u.tga", n);
        int fd = _open(name, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            FILE* file = _fdopen(fd, "wb");
            // Once _fdopen succeeds the stream owns the descriptor and fclose closes it; only on
            // failure is it closed here.
            if (!file)
                _close(fd);
            return file;
        }
        // Only a name already taken leads to the next number. Any other error, such as a directory
        // without write access, would come back for each number.
        if (errno != EEXIST || n == 0xFFFFFFFFu)
            return nullptr;
    }
}

// Converts the locked surface into TGA rows; false for a format without a
// conversion.
static bool ConvertSurface(const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& locked, std::vector<uint8_t>* pixels)
{
    int bytes = TgaBitsPerPixel(desc.Format) / 8;
    // Rows are packed without padding: 640 x 480 at 3 bytes gives 921600 bytes.
    pixels->resize((size_t)desc.Width * desc.Height * bytes);
    for (UINT y = 0; y < desc.Height; ++y) {
        // The source steps by Pitch, which can be larger than the bytes of a row.
        const uint8_t* row = (const uint8_t*)locked.pBits + (size_t)y * (size_t)locked.Pitch;
        if (!ConvertTgaRow(desc.Format, row, (int)desc.Width, pixels->data() + (size_t)y * desc.Width * bytes))
            return false;
    }
    return true;
}

static HRESULT WriteScreenshot(const D3DSURFACE_DESC& desc, const std::vector<uint8_t>& pixels, LogCallback log)
{
    char name[32];
    FILE* file = CreateScreenshotFile(name, sizeof(name));
    if (!file) {
        if (log)
            log(String::format("screenshot: cannot create %s (errno %d)", name, errno));
        return E_FAIL;
    }
    // The buffer must live until fclose, and setvbuf must come before the first write. Being
    // static, it is shared by all calls, so two must not write at once.
    static char buffer[65536];
    setvbuf(file, buffer, _IOFBF, sizeof(buffer));
    uint8_t header[18];
    WriteTgaHeader(header, (int)desc.Width, (int)desc.Height, TgaBitsPerPixel(desc.Format));
    bool ok = fwrite(header, 1, 18, file) == 18 && fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    // fclose writes out what is still buffered, so its result counts too. It stands on the left of
    // && so that the file is closed even after a failed write.
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        // A partly written picture is deleted, which also frees its number.
        remove(name);
        if (log)
            log(String::format("screenshot: writing %s failed", name));
        return E_FAIL;
    }
    return D3D_OK;
}

int32_t D3D8Device::SaveScreenshot()
{
    if (!m_device)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface8* target = nullptr;
    HRESULT hr = m_device->GetRenderTarget(&target);
    if (FAILED(hr) || !target)
        return FAILED(hr) ? hr : E_FAIL;
    D3DSURFACE_DESC desc;
    IDirect3DSurface8* copy = nullptr;
    std::vector<uint8_t> pixels;
    bool converted = false;
    hr = target->GetDesc(&desc);
    // The copy takes the target's own size and format because CopyRects does not convert;
    // conversion happens on the locked copy.
    if (SUCCEEDED(hr))
        hr = m_device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy);
    if (SUCCEEDED(hr) && copy)
        hr = m_device->CopyRects(target, nullptr, 0, copy, nullptr);
    if (SUCCEEDED(hr) && copy) {
        D3DLOCKED_RECT locked;
        hr = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE);
        if (SUCCEEDED(hr)) {
            converted = ConvertSurface(desc, locked, &pixels);
            copy->UnlockRect();
        }
    }
    if (copy)
        copy->Release();
    // GetRenderTarget added a reference, so it is released on success and failure alike before the
    // results are looked at.
    target->Release();
    if (FAILED(hr)) {
        LogF("screenshot: cannot read the render target: %s", HResultName(hr));
        return hr;
    }
    // The file is created only after this test, so an unsupported format leaves no empty file
    // behind.
    if (!converted) {
        LogF("screenshot: back-buffer format %s has no conversion", FormatName(desc.Format));
        return E_FAIL;
    }
    return WriteScreenshot(desc, pixels, m_log);
}
