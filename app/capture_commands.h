// The capture commands: snap one frame into a file the user picks, and save the next frame as
// one image of the selected device's sequence.
#pragma once

#include <memory>

namespace app {

class IMainView;
class MainModel;
class UserMessages;

// Both commands act on the model's selected device and do nothing without one. GUI thread.
class CaptureCommands {
public:
    CaptureCommands(std::shared_ptr<IMainView> view, std::shared_ptr<MainModel> model,
                    UserMessages& messages);
    CaptureCommands(const CaptureCommands&) = delete;
    CaptureCommands& operator=(const CaptureCommands&) = delete;

    // The frame is taken before the file dialog opens; an existing file is replaced only when
    // the user agrees. Failures end in an error box.
    void snapImage();
    void saveToSequence();

private:
    std::shared_ptr<IMainView> view;
    std::shared_ptr<MainModel> model;
    UserMessages& messages;
};

} // namespace app
