// Where the show's picture sits in its window. The show was composed for
// 4:3: every screen layer is a quad 4 units wide and 3 high. In a window of
// another shape the picture is the largest 4:3 rectangle centred in it, with
// black bars on the other two sides (pillarbox or letterbox); stretched, it
// fills the window as the original did. Everything that means "the screen"
// (the projection's aspect, the frame's viewport, a recording) means this
// rectangle; a screenshot shows the whole window, bars included.
#pragma once

struct PictureRect {
    int x = 0;
    int y = 0;  // from the bottom, as GL counts
    int width = 0;
    int height = 0;

    bool operator==(const PictureRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const PictureRect& o) const { return !(*this == o); }
    // Width over height, as the projection takes it.
    double Aspect() const { return static_cast<double>(width) / static_cast<double>(height); }
};

// The picture in a window of the given size (sizes below 1 count as 1): the
// whole window when `stretch` or when the window is 4:3 already, otherwise
// the largest 4:3 rectangle centred in it, its long side rounded to the
// nearest pixel and never below 1.
PictureRect FitPicture(int windowWidth, int windowHeight, bool stretch);

// The picture in the show's window as it is now (its drawable size, which
// follows resizes), or in a window of the DemoSettings size before there is
// one; stretched with DemoSettings.stretch.
PictureRect ScreenPicture();

// glViewport to ScreenPicture().
void SetPictureViewport();

// Black over everything outside ScreenPicture() (colour only): what an
// off-screen pass or a wide primitive left in the bars is gone before the
// frame is shown. Nothing to do when the picture fills the window.
void ClearPictureBars();
