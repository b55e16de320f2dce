// screenshot: the screen as the user sees it, for a picture of what a test drove (the tray icon's
// menu, say), written as a 24-bit BMP that tests/e2e/lib/qm.py turns into a PNG.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "wintest.h"

namespace {

const LONG kMargin = 12;  // pixels around the windows a picture is cut to

// Grows |area| to take in every visible top-level window of class |name|.
void TakeInWindows(const char* name, RECT* area, int* any) {
    for (HWND window = FindWindowExA(nullptr, nullptr, name, nullptr); window != nullptr;
         window = FindWindowExA(nullptr, window, name, nullptr)) {
        RECT rect;
        if (!IsWindowVisible(window) || !GetWindowRect(window, &rect)) continue;
        if (!*any) {
            *area = rect;
            *any = 1;
        } else {
            UnionRect(area, area, &rect);
        }
    }
}

}  // namespace

// screenshot FILE [CLASS...]: writes the screen to FILE; with classes, only the part that holds
// their visible windows and a margin. 1 when the screen cannot be read or the file written.
int RunScreenshot(int argc, char** argv) {
    if (argc < 1) return 2;
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT screen = area;
    int any = 0;
    for (int i = 1; i < argc; ++i) TakeInWindows(argv[i], &area, &any);
    if (any) {
        InflateRect(&area, kMargin, kMargin);
        IntersectRect(&area, &area, &screen);
    }
    int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return 1;

    HDC screenDc = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screenDc);
    HBITMAP bitmap = CreateCompatibleBitmap(screenDc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BOOL copied = BitBlt(memory, 0, 0, width, height, screenDc, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up rows, as a BMP file keeps them
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    DWORD stride = ((DWORD)width * 3 + 3) & ~3u;
    DWORD bytes = stride * (DWORD)height;
    unsigned char* pixels = (unsigned char*)malloc(bytes);
    int rows = pixels != nullptr && copied ? GetDIBits(memory, bitmap, 0, (UINT)height, pixels, (BITMAPINFO*)&info,
                                                       DIB_RGB_COLORS)
                                           : 0;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screenDc);

    int written = 0;
    if (rows == height) {
        BITMAPFILEHEADER header = {};
        header.bfType = 0x4D42;  // "BM"
        header.bfOffBits = sizeof header + sizeof info;
        header.bfSize = header.bfOffBits + bytes;
        FILE* file = fopen(argv[0], "wb");
        if (file != nullptr) {
            written = fwrite(&header, sizeof header, 1, file) == 1 && fwrite(&info, sizeof info, 1, file) == 1 &&
                      fwrite(pixels, bytes, 1, file) == 1;
            written = fclose(file) == 0 && written;
        }
    }
    free(pixels);
    if (!written) {
        fprintf(stderr, "screenshot: could not take or write %s\n", argv[0]);
        return 1;
    }
    printf("%dx%d at %ld,%ld\n", width, height, area.left, area.top);
    return 0;
}
