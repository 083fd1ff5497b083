// libFuzzer target: the input is an image file. Its information is read,
// it is decoded, every DDS level is converted to ARGB and level 0 is
// resized as the texture loader would; nothing may read outside the input
// or the buffers made for it.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "d3dxlocal.h"
#include "pixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    D3DXIMAGE_INFO info;
    HRESULT infoResult = ReadImageInfo(data, (UINT)size, &info);
    // Very large pictures from tiny inputs only cost memory here.
    if (SUCCEEDED(infoResult) && (uint64_t)info.Width * info.Height > (4u << 20))
        return 0;
    ImageFile file;
    if (FAILED(DecodeImage(data, (UINT)size, &file)))
        return 0;
    if (FAILED(infoResult) || file.info.Width != info.Width || file.info.Height != info.Height)
        __builtin_trap();
    std::vector<uint32_t> argb;
    for (const ImageLevel& level : file.levels) {
        argb.assign((size_t)level.width * level.height, 0);
        PixelsToArgb(file.info.Format, level.data, level.pitch, level.width, level.height, argb.data());
    }
    const std::vector<uint32_t>& top = file.levels.empty() ? file.argb : argb;
    if (file.levels.empty() && top.size() != (size_t)info.Width * info.Height)
        __builtin_trap();
    if (!file.levels.empty()) {
        argb.assign((size_t)info.Width * info.Height, 0);
        PixelsToArgb(file.info.Format, file.levels[0].data, file.levels[0].pitch, info.Width, info.Height, argb.data());
    }
    uint32_t w = info.Width > 1 ? info.Width / 2 : 1, h = info.Height > 1 ? info.Height / 2 : 1;
    std::vector<uint32_t> half((size_t)w * h);
    for (DWORD filter : {D3DX_FILTER_POINT, D3DX_FILTER_BOX})
        ResizeArgb(top.data(), info.Width, info.Height, half.data(), w, h, filter);
    std::vector<uint8_t> blocks((size_t)PixelRowBytes(D3DFMT_DXT5, w) * PixelRows(D3DFMT_DXT5, h));
    PixelsFromArgb(D3DFMT_DXT5, half.data(), w, h, blocks.data(), (int64_t)PixelRowBytes(D3DFMT_DXT5, w));
    return 0;
}
