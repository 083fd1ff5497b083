// The floor of the Game's start-up: the same platform work with the fewest
// calls. It opens a window of the Game's client size, creates the Direct3D 8
// device as the Game's configuration asks, creates every texture of the
// manifest from the same file of the pack (the image library's two calls the
// render device makes), creates and fills the manifest's vertex and index
// buffers, and draws one frame with the manifest's state changes and draws
// (one primitive each, from memory), then presents it. It prints the
// milliseconds from its start to that Present and what it made, and names
// each manifest file it could not make a texture of (then it did less than
// the Game, and its exit code is 3).
//   startup_floor.exe PACK MANIFEST WIDTH HEIGHT
#include <windows.h>

#include <d3d8.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "d3dx8.h"
#include "test_window.h"
#include "vfs.h"
#include "process_end.h"

namespace {

// Replays a text manifest against a real Direct3D 8 device and times it. CreateDevice supplies the
// device, and main owns one Floor and hands it each manifest line: before the "frame" line these
// make resources, after it they go to FrameLine as state changes and draws. State carries over
// between lines: a loaded texture can serve a later bind of its format, and the last vertex format
// applies to the draws after it. Resource lines must therefore come first, and Release comes last,
// after the time is taken and printed.
double NowMs()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // The division is done in double to keep fractions of a millisecond: 25000000 ticks at
    // 10000000 per second give 2500 ms.
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

// Bytes of one vertex of a fixed-function vertex format (2-D texture
// coordinates).
UINT FvfStride(DWORD fvf)
{
    // Sums the parts the format's flags name. Position, diffuse colour and one texture coordinate
    // pair on D3DFVF_XYZRHW give 16 + 4 + 8 = 28. Other position types, such as those with blend
    // weights, give 0, which Draw takes as "cannot draw".
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    default: return 0;
    }
    if (fvf & D3DFVF_NORMAL)
        size += 12;
    if (fvf & D3DFVF_DIFFUSE)
        size += 4;
    if (fvf & D3DFVF_SPECULAR)
        size += 4;
    return size + 8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
}

// Returns a device the caller must release, or null when the DLL, its entry point, the Direct3D
// object or the device cannot be had. The entry point is looked up at run time, so a missing
// d3d8.dll ends in null instead of stopping the program from loading.
IDirect3DDevice8* CreateDevice(HWND window, int width, int height)
{
    HMODULE dll = LoadLibraryA("d3d8.dll");
    typedef IDirect3D8*(WINAPI * Create)(UINT);
    Create create = dll ? (Create)(void*)GetProcAddress(dll, "Direct3DCreate8") : nullptr;
    IDirect3D8* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!d3d)
        return nullptr;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = (UINT)width;
    pp.BackBufferHeight = (UINT)height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // Direct3D makes and binds the depth buffer itself; main's Clear with D3DCLEAR_ZBUFFER needs
    // one.
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* device = nullptr;
    // A pure device is valid only together with hardware vertex processing. There is no fallback
    // to software.
    HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                   D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, &pp, &device);
    // The device holds its own reference to the Direct3D object, so this one can go whether or not
    // the creation succeeded.
    d3d->Release();
    return SUCCEEDED(hr) ? device : nullptr;
}

struct Floor
{
    IDirect3DDevice8* device = nullptr;
    // Owns one reference to each texture, whether loaded from a file or made by BindTexture;
    // byFormat merely points at some of the same textures.
    std::vector<IDirect3DTexture8*> textures;
    std::map<int, IDirect3DTexture8*> byFormat;  // a texture of each format
    std::vector<IDirect3DVertexBuffer8*> vbs;
    std::vector<IDirect3DIndexBuffer8*> ibs;
    // Set by an "fvf" line and passed to the device in Draw.
    DWORD fvf = D3DFVF_XYZ;
    std::vector<std::string> missing;  // "name (why)"
    int draws = 0;

    void LoadTexture(const char* name)
    {
        char* data = VfsLoadFile(name);
        if (!data) {
            missing.push_back(std::string(name) + " (not in the pack)");
            return;
        }
        // VfsLastSize takes no name, so it is read straight after the load it belongs to.
        UINT size = VfsLastSize();
        D3DXIMAGE_INFO info = {};
        D3DXGetImageInfoFromFileInMemory(data, size, &info);
        IDirect3DTexture8* texture = nullptr;
        HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                         0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                                         D3DX_FILTER_LINEAR, 0, nullptr, nullptr, &texture);
        // Both image calls read from this memory, so it is freed after them, and before the
        // failure check so that both outcomes free it.
        VfsFreeFile(data);
        if (FAILED(hr) || !texture) {
            missing.push_back(std::string(name) + " (no image the image library reads)");
            return;
        }
        textures.push_back(texture);
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(texture->GetLevelDesc(0, &desc)) && !byFormat.count((int)desc.Format))
            byFormat[(int)desc.Format] = texture;
    }

    void MakeVertexBuffer(UINT length, DWORD usage, int pool)
    {
        IDirect3DVertexBuffer8* vb = nullptr;
        if (FAILED(device->CreateVertexBuffer(length, usage, 0, (D3DPOOL)pool, &vb)))
            return;
        // The contents are zeroed because the manifest gives only length, usage and pool. A buffer
        // that cannot be locked is still kept and counted; one that cannot be created is not.
        BYTE* p = nullptr;
        if (SUCCEEDED(vb->Lock(0, 0, &p, 0))) {
            memset(p, 0, length);
            vb->Unlock();
        }
        vbs.push_back(vb);
    }

    void MakeIndexBuffer(UINT length, DWORD usage, int pool)
    {
        IDirect3DIndexBuffer8* ib = nullptr;
        if (FAILED(device->CreateIndexBuffer(length, usage, D3DFMT_INDEX16, (D3DPOOL)pool, &ib)))
            return;
        BYTE* p = nullptr;
        if (SUCCEEDED(ib->Lock(0, 0, &p, 0))) {
            memset(p, 0, length);
            ib->Unlock();
        }
        ibs.push_back(ib);
    }

    // A texture of the bound format (one is made when no file had it).
    void BindTexture(DWORD stage, int format, UINT width, UINT height)
    {
        // A reference into the map: an unknown format gets a null entry, which CreateTexture then
        // fills in place, so the next bind of that format reuses it. Width and height matter only
        // for that creation; a texture already there is bound at its own size.
        IDirect3DTexture8*& t = byFormat[format];
        if (!t && SUCCEEDED(device->CreateTexture(width, height, 1, 0, (D3DFORMAT)format, D3DPOOL_MANAGED, &t)))
            textures.push_back(t);
        device->SetTexture(stage, t);
    }

    void Draw(int type)
    {
        // One primitive of the current vertex format from memory.
        static const BYTE zeros[3 * 256] = {};
        UINT stride = FvfStride(fvf);
        // The largest primitive is a triangle, so three vertices of at most 256 bytes stay within
        // the 768 zero bytes. A draw skipped here is not counted.
        if (stride == 0 || stride > 256)
            return;
        // In Direct3D 8 a vertex format code is passed in place of a shader handle to choose the
        // fixed-function pipeline.
        device->SetVertexShader(fvf);
        device->DrawPrimitiveUP((D3DPRIMITIVETYPE)type, 1, zeros, stride);
        ++draws;
    }

    // Tries each line form in turn by how many fields sscanf converts; a line that fits none is
    // ignored. The four-number "tex" form must come before the one with a word: "tex 0 none"
    // converts one field there and falls through, while "tex 0 21 256 256" would also fit the word
    // form and unbind the stage.
    void FrameLine(const char* line)
    {
        unsigned long long a = 0, b = 0, c = 0, d = 0;
        char word[16] = "";
        if (sscanf(line, "rs %llu %llu", &a, &b) == 2)
            device->SetRenderState((D3DRENDERSTATETYPE)a, (DWORD)b);
        else if (sscanf(line, "tss %llu %llu %llu", &a, &b, &c) == 3)
            device->SetTextureStageState((DWORD)a, (D3DTEXTURESTAGESTATETYPE)b, (DWORD)c);
        else if (sscanf(line, "tex %llu %llu %llu %llu", &a, &b, &c, &d) == 4)
            BindTexture((DWORD)a, (int)b, (UINT)c, (UINT)d);
        else if (sscanf(line, "tex %llu %15s", &a, word) == 2)
            device->SetTexture((DWORD)a, nullptr);
        else if (sscanf(line, "fvf %llu", &a) == 1)
            fvf = (DWORD)a;
        else if (sscanf(line, "light %llu %llu", &a, &b) == 2)
            SetLight((DWORD)a, (int)b);
        else if (sscanf(line, "lighton %llu %llu", &a, &b) == 2)
            device->LightEnable((DWORD)a, b != 0);
        else if (sscanf(line, "draw %llu %llu", &a, &b) == 2)
            Draw((int)a);
    }

    // The manifest gives only a light's index and type, so the rest is filled with values that
    // suit every type: a non-zero direction, a constant attenuation of 1 and an inner cone (0.5)
    // no wider than the outer (1.0).
    void SetLight(DWORD index, int type)
    {
        D3DLIGHT8 light = {};
        light.Type = (D3DLIGHTTYPE)type;
        light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = light.Diffuse.a = 1.0f;
        light.Direction.z = 1.0f;
        light.Range = 1000.0f;
        light.Attenuation0 = 1.0f;
        light.Phi = 1.0f;
        light.Theta = 0.5f;
        device->SetLight(index, &light);
    }

    // Walks textures and not byFormat, whose entries hold no reference of their own. The device
    // goes after everything it made.
    void Release()
    {
        for (IDirect3DTexture8* t : textures)
            t->Release();
        for (IDirect3DVertexBuffer8* vb : vbs)
            vb->Release();
        for (IDirect3DIndexBuffer8* ib : ibs)
            ib->Release();
        if (device)
            device->Release();
    }
};

}  // namespace

// Returns 2 for missing arguments and 1 when the manifest, pack, window or device cannot be had.
int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: startup_floor PACK MANIFEST WIDTH HEIGHT\n");
        return 2;
    }
    // Taken before the files are opened, so opening the pack, the window and the device all count.
    double start = NowMs();
    int width = atoi(argv[3]), height = atoi(argv[4]);
    FILE* manifest = fopen(argv[2], "r");
    if (!manifest || !VfsAddSource(argv[1], "", VFS_PACK)) {
        fprintf(stderr, "startup_floor: cannot read %s or %s\n", argv[2], argv[1]);
        return 1;
    }
    HWND window = MakeTestWindow("StartupFloor", "Startup floor", width, height);
    Floor floor;
    floor.device = window ? CreateDevice(window, width, height) : nullptr;
    if (!floor.device) {
        fprintf(stderr, "startup_floor: no window or no Direct3D 8 device\n");
        return 1;
    }
    char line[1024];
    bool inFrame = false;
    while (fgets(line, sizeof line, manifest)) {
        // Cuts the line end, which would otherwise become part of a texture's name. The name is
        // the whole rest of the line after "texture ", so it may contain spaces.
        line[strcspn(line, "\r\n")] = 0;
        unsigned long long length = 0, usage = 0, pool = 0;
        if (!inFrame && strncmp(line, "texture ", 8) == 0)
            floor.LoadTexture(line + 8);
        else if (!inFrame && sscanf(line, "vb %llu %llu %llu", &length, &usage, &pool) == 3)
            floor.MakeVertexBuffer((UINT)length, (DWORD)usage, (int)pool);
        else if (!inFrame && sscanf(line, "ib %llu %llu %llu", &length, &usage, &pool) == 3)
            floor.MakeIndexBuffer((UINT)length, (DWORD)usage, (int)pool);
        else if (strcmp(line, "frame") == 0) {
            // From here on resource lines are no longer recognised, and the scene stays open until
            // the manifest ends.
            inFrame = true;
            floor.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF103050, 1.0f, 0);
            floor.device->BeginScene();
        } else if (inFrame)
            floor.FrameLine(line);
    }
    fclose(manifest);
    if (inFrame)
        floor.device->EndScene();
    floor.device->Present(nullptr, nullptr, nullptr, nullptr);
    // Read right after Present, so printing and releasing are not measured.
    double took = NowMs() - start;
    printf("floor %.0f ms: %zu textures (%zu files missing), %zu vertex and %zu index buffers, %d draws\n", took,
           floor.textures.size(), floor.missing.size(), floor.vbs.size(), floor.ibs.size(), floor.draws);
    for (const std::string& file : floor.missing)
        printf("floor: missing texture file %s\n", file.c_str());
    fflush(stdout);
    floor.Release();
    DestroyWindow(window);
    EndTestProcess(floor.missing.empty() ? 0 : 3);
}
