#pragma once

// Workspace, the measurement state of one device: objects, selection, microscopes, undo history
// and the live-view transform its points follow.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "app_core/plugin.h"
#include "measure/measure_object.h"
#include "measure/microscope.h"
#include "measure/objects_file_load.h"
#include "measure/objects_file_save.h"
#include "measure/renderer.h"
#include "measure/transform_context.h"

namespace app {
class ILiveView;
class ILiveViewControl;
class IVideoDevice;
} // namespace app

namespace Measure {

// The measurement state of one device: its objects, the selection and the object under the
// mouse, its microscopes and magnifications (the calibration), the undo history and the
// live-view rotation and flips that the object points follow. It is the transform context of
// its objects and tools.
//
// Points: a data point is an image pixel of the image as the device's live view shows it
// (after rotation and flips); a window point is a pixel of the live-view widget. The DPI is
// image pixels per length unit of the selected magnification.
//
// Threads: everything runs on the GUI thread, except drawing into a recorded frame or a saved
// image, which runs on another thread while holding `mutex`. `mutex` guards `objects`: the
// workspace holds it while it adds, removes, reloads or turns objects, and the plug-in holds it
// while it draws them, deletes the selection, drags objects, or stores and restores their
// relative points. The selection and the picked object have a lock of their own, so a drawing on
// another thread reads them safely while the GUI thread changes them.
class Workspace : public app::Plugin::IWorkspace, public ITransformContext {
public:
    static constexpr int defaultSnapshotLimit = 200;
    // The most snapshot text the undo history keeps. Each snapshot is the whole objects text, up
    // to some 200 MB for the largest workspaces: 200 of them would not fit in memory.
    static constexpr std::size_t defaultSnapshotBytesLimit = std::size_t{1} << 30;
    // The objects file's extension and the name of its file filter.
    static constexpr const char* objectsFileExtension = ".clqo";
    static constexpr const char* objectsFileFilter = "Caliqo Objects Files";
    // The largest objects file read, and so the largest objects text saved: what the program
    // writes, it reads back. It is a user's document, not a setting: the program's own text
    // takes about 850 bytes a line object and 250 bytes a polygon point, so 300,000 line
    // objects or a polygon of a million points fit, more than a workspace shows at a usable
    // speed. Reading holds the text, the objects and the parsed form of one object at a time.
    static constexpr std::size_t maxObjectsFileSize = std::size_t{256} << 20;
    // The most JSON values that reading an objects text holds at a time: the document around the
    // list and the object in hand. In the program's own text an object of many points takes at
    // least 30 bytes a value (each on a line of its own, indented by 16 or 20 spaces), so no
    // object it saves within maxObjectsFileSize comes near this; a denser, hand-made text would
    // otherwise take up to 30 bytes of memory for each of its bytes while it is parsed.
    static constexpr std::size_t maxObjectsFileValues = maxObjectsFileSize / 24;

    explicit Workspace(app::Plugin::PluginContext* pluginContext);
    // Saves the microscope file when the workspace has a device identity.
    ~Workspace() override;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // --- identity ------------------------------------------------------------------------------
    void pad() override {}
    // Saves the microscope file of the previous identity, takes the new one, reads its
    // microscope file and the transform of its live view.
    void setID(const zor_imagesource::DeviceID& device) override;

    // --- transform context ---------------------------------------------------------------------
    std::weak_ptr<zorgx::Style> annotationStyle(zorgx::Graphics* graphics,
                                                zorgx::gui& gui) override;
    std::vector<std::shared_ptr<IMeasureObject>> selectedObjects() override;
    bool isSelected(const IMeasureObject* object) override;
    std::shared_ptr<IMeasureObject> pickedObject() override;
    // Mapped into the live view when the graphics paints it; unchanged for any other graphics.
    zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Graphics* graphics,
                                                zorgx::Vec2<float> dataPoint) override;
    // Through this device's live view; (0, 0) without one.
    zorgx::Vec2<float> WindowPointFromDataPoint(zorgx::Vec2<float> dataPoint) override;
    zorgx::Vec2<float> DataPointFromWindowPoint(zorgx::Vec2<float> windowPoint) override;
    // The window rectangle covered by this device's displayed image.
    zorgx::Rect viewRectangle() override;
    // The short text of the selected magnification's unit; "cm" (and an error) without one.
    std::wstring unit() override;
    float round(float value) override { return value; }
    // Fixed notation with the selected magnification's decimal places, decimal point ".".
    std::string valueToString(float value) override;
    // The selected magnification's DotsPerUnit; 1 without one.
    float DPI() override;
    // True for a graphics that draws with the live view's OpenGL back end.
    bool drawsIntoLiveView(zorgx::Graphics* graphics) override;

    // --- objects -------------------------------------------------------------------------------
    // Appends the object (once more when it is listed already), keeps its relative points up
    // to date from now on, takes a snapshot and reports the change. An empty pointer is ignored.
    void addObject(std::shared_ptr<IMeasureObject> object);
    // Removes every entry of the object from the list and the selection, takes a snapshot and
    // reports the change (also when it was not listed). An empty pointer does nothing.
    void removeObject(std::shared_ptr<IMeasureObject> object);
    // The first object under the window point, remembered as the picked object; empty when none.
    std::shared_ptr<IMeasureObject> pickObject(zorgx::Vec2<float> windowPoint, bool withEdges);
    void setPickedObject(std::shared_ptr<IMeasureObject> object);
    void setSelection(std::vector<std::shared_ptr<IMeasureObject>> selection);

    // --- microscopes ---------------------------------------------------------------------------
    std::vector<std::wstring> microscopeNames() const;
    // Reads this device's microscope file. Without a file the list stays as it is; an empty list
    // gets the default microscope. A file that cannot be read or holds an invalid calibration
    // is renamed aside (never overwritten later) and the default microscope is used; false then.
    bool loadMicroscopes();
    // Writes the microscope file; false (and an error in the log) when it cannot be written.
    bool saveMicroscopes();
    // "measure-config-<device file name>.json" in the data folder.
    std::filesystem::path microscopeFilePath() const;
    // The selected magnification of the selected microscope, or empty.
    std::shared_ptr<Configuration> selectedConfiguration() const;

    // --- view ----------------------------------------------------------------------------------
    // The point mapper, bound to this device's live-view controller on first use (and again
    // through its resolver when that controller is gone); null while the device has no live
    // view.
    app::Plugin::TransformHelper* helper();
    // This device's live view, held for the caller's use; empty while it has none. The first
    // time a view is found, the workspace takes over its rotation and flips.
    std::shared_ptr<app::ILiveView> liveView();
    // Brings every object into line with a changed rotation (degrees) and flips of this
    // device's live view. The zoom does not move data points.
    void updateLayout(float zoom, float rotation, bool horizontalFlip, bool verticalFlip);
    // Applies the appearance to the label style of the live view once after it changed.
    void updateStyle(zorgx::Graphics* graphics, zorgx::gui& gui, float scale);
    // The scale bar of the selected magnification: into the live view (view given) at the
    // shown zoom, into a saved image or recorded frame (no view) in image pixels.
    void drawScaleBar(zorgx::Graphics* graphics, app::ILiveView* view);
    // The rotation and flips the object points follow.
    float viewRotation() const { return viewRotation_; }
    bool viewHorizontalFlip() const { return viewHorizontalFlip_; }
    bool viewVerticalFlip() const { return viewVerticalFlip_; }

    // --- undo history --------------------------------------------------------------------------
    // Records the object list as the newest snapshot (nothing while restoring). The object
    // does not change what is recorded. The history keeps at most snapshotLimit snapshots and
    // snapshotBytesLimit bytes of them; past either the oldest go first, but the snapshot
    // before the newest always stays, so that the last change can be undone.
    void saveToStack(std::shared_ptr<IMeasureObject> object);
    // Rebuilds the object list from the snapshot at snapshotIndex.
    void loadFromStack();
    // Step back or forward in the history; false when there is nothing to undo or redo.
    bool undo();
    bool redo();
    // True when the object list is no longer what the current snapshot recorded: objects were
    // dragged since it was taken.
    bool changedSinceSnapshot();
    bool canUndo() const { return snapshotIndex > 1; }
    bool canRedo() const { return snapshotIndex < static_cast<int>(snapshots.size()); }

    // --- objects file and CSV ------------------------------------------------------------------
    // The objects text (JSON, 4-space indent); empty when it cannot be made (logged).
    std::string serializeObjects();
    // Appends the objects the text describes, all or none: false (logged) when any element
    // cannot be read. Elements of other kinds (the calibration line) are skipped.
    bool deserializeObjects(const std::string& text);
    // Replaces the objects by those of an objects file, placed for the current video format.
    // A relative path is taken in the data folder. When the file is missing, cannot be read or
    // holds no objects text, the workspace is unchanged and the result says why (logged).
    ObjectsFileLoad loadObjects(const std::string& path);
    // Writes the objects text to the file (replaced atomically). A text larger than
    // objectsFileSizeLimit, which no load would read back, is not written: the file stays as it
    // was.
    ObjectsFileSave saveObjects(const std::string& path);
    // Writes one row per measurand of every object; false when nothing was written (no objects,
    // or the file cannot be written).
    bool saveCSV(const std::wstring& path);
    // The CSV text of the objects.
    std::string csvText();

    // --- state ---------------------------------------------------------------------------------
    // Guards `objects` (see the class comment).
    std::mutex mutex;
    Renderer renderer;
    std::vector<std::shared_ptr<Microscope>> microscopes;
    std::shared_ptr<Microscope> selectedMicroscope;
    // In the order of adding: the order of drawing, picking, the objects file and the CSV.
    std::vector<std::shared_ptr<IMeasureObject>> objects;
    int snapshotLimit = defaultSnapshotLimit;
    std::size_t snapshotBytesLimit = defaultSnapshotBytesLimit;
    // The largest objects file this workspace reads and the largest objects text it saves
    // (lowered by tests only).
    std::size_t objectsFileSizeLimit = maxObjectsFileSize;
    // Objects texts, oldest first; snapshotIndex counts from 1 and names the current one.
    std::vector<std::string> snapshots;
    int snapshotIndex = 0;
    bool restoring = false;
    // The object points fit the device's current video format; the plug-in draws only then.
    bool layoutValid = true;
    // The label style must take the appearance again (set by the plug-in when it changed).
    std::atomic<bool> styleDirty{true};

protected:
    // The live-view controller of this workspace's own device, never the selected device's;
    // empty while the device has none.
    std::shared_ptr<app::ILiveViewControl> liveViewController();

private:
    bool hasIdentity() const;
    std::shared_ptr<app::IVideoDevice> ownDevice();
    // This device's video size as the view shows it (swapped at 90 and 270 degrees), (0, 0)
    // when not known.
    zorgx::Vec2<float> displayedVideoSize();
    void refreshRelativePoints(IMeasureObject& object);
    // Keeps the object's relative points up to date whenever it is moved or edited.
    void follow(const std::shared_ptr<IMeasureObject>& object);
    void notifyStateChanged();
    // Reads an objects text into new objects; throws on the first element that cannot be read.
    std::vector<std::shared_ptr<IMeasureObject>> readObjects(const std::string& text);
    std::filesystem::path dataFilePath(const std::string& path) const;
    void useDefaultMicroscopeWhenEmpty();
    // Renames an unreadable microscope file aside; false when it stays where it is.
    bool keepUnreadableMicroscopeFile(const std::filesystem::path& file);

    // Copies the view's rotation and flips into viewRotation_ and the flips.
    void takeViewTransform(const app::ILiveViewControl& controller);

    // The rotation and flips of a live view have been taken over.
    bool viewTransformTaken_ = false;
    std::unique_ptr<app::Plugin::TransformHelper> helper_;
    float viewRotation_ = 0.0f;
    bool viewHorizontalFlip_ = false;
    bool viewVerticalFlip_ = false;
    // Guards selection_, selected_ and picked_.
    mutable std::mutex selectionMutex_;
    std::vector<std::shared_ptr<IMeasureObject>> selection_;
    // The objects of selection_, for isSelected.
    std::unordered_set<const IMeasureObject*> selected_;
    std::shared_ptr<IMeasureObject> picked_;
    // A microscope file that could not be read and could not be moved aside either: it is never
    // overwritten.
    std::filesystem::path protectedMicroscopeFile_;
};

} // namespace Measure
