#pragma once

// Calibration, one calibration in progress: a line of known length that sets the dots per unit of
// the selected magnification.

#include <memory>

namespace Measure {

class CalibrationObject;
class Workspace;

// One calibration in progress: a line of known length laid over the image sets the dots per
// unit of the selected magnification. The measurement plug-in owns one record and drives it
// from its microscope dialog: start, then save or cancel.
class Calibration {
public:
    static constexpr float defaultReferenceLength = 100.0f;

    // Puts the calibration line across the middle 80 % of an image of width x height pixels,
    // at half its height, into the workspace and makes it the only selected object. Nothing
    // while a calibration runs. Without a workspace the line is made but belongs to none.
    void start(std::shared_ptr<Workspace> workspace, int width, int height);

    // The true length of the line in the selected magnification's unit. Only a positive finite
    // length is taken; false (and the length unchanged) otherwise.
    bool setReferenceLength(float length);

    // Ends the calibration: DotsPerUnit of the workspace's selected magnification becomes the
    // line's length in image pixels divided by the reference length, and the line leaves the
    // workspace. A line of length zero is refused: false, and the calibration goes on. Without
    // a magnification nothing is set, but the calibration ends; false then too.
    bool save();

    // Ends the calibration without a result: the line leaves the workspace.
    void cancel();

    std::shared_ptr<CalibrationObject> line;
    bool active = false;
    float referenceLength = defaultReferenceLength;
    std::shared_ptr<Workspace> workspace;

private:
    void finish();
};

} // namespace Measure
