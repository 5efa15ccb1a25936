#pragma once

// The property grid every settings dock is built from: rows of a label and an editor in a
// two-column grid.

#include <string>
#include <utility>
#include <vector>

#include <QFrame>

class QGridLayout;
class QLabel;

namespace app::QtView {

class BoolParamater;
class DynListParameter;
class ExposureParameter;
class FilenameParameter;
class FloatParameter;
class InfoParameter;
class IntParameter;
class ListParameter;
class PushParameter;
class StringParameter;

// The building block of every settings dock: rows of a label on the left and an editor (a row
// widget) on the right, packed at the top of a two-column grid. The add operations create the
// label from the row's name and the row with the grid as parent and return both; Qt's
// parent-child ownership keeps them as long as the grid.
class PropertyGrid : public QFrame {
public:
    explicit PropertyGrid(QWidget* parent);

    // A right-aligned, word-wrapped label child of the grid.
    QLabel* createLabel(const std::wstring& text);
    // Puts label and editor into the next row; the grid's minimum height grows by 40 a row.
    void addRow(QLabel* label, QWidget* editor);

    std::pair<QLabel*, BoolParamater*> addBoolParameter(const std::wstring& name, bool state);
    std::pair<QLabel*, PushParameter*> addPushParameter(const std::wstring& name);
    std::pair<QLabel*, InfoParameter*> addInfoParameter(const std::wstring& name,
                                                        const std::wstring& text);
    std::pair<QLabel*, StringParameter*> addStringParameter(const std::wstring& name,
                                                            const std::wstring& text);
    std::pair<QLabel*, FilenameParameter*> addFilenameParameter(const std::wstring& name,
                                                                const std::wstring& filename);
    std::pair<QLabel*, IntParameter*> addIntParamater(const std::wstring& name, int minimum,
                                                      int maximum, int value);
    std::pair<QLabel*, FloatParameter*> addFloatParamater(const std::wstring& name, float minimum,
                                                          float maximum, float value);
    // Exposure times in seconds.
    std::pair<QLabel*, ExposureParameter*>
    addExposureParamater(const std::wstring& name, float minimum, float maximum, float value);
    std::pair<QLabel*, ListParameter*> addListParameter(const std::wstring& name,
                                                        const std::vector<std::wstring>& entries,
                                                        const std::wstring& selected);
    std::pair<QLabel*, DynListParameter*>
    addDynListParameter(const std::wstring& name, const std::vector<std::wstring>& entries,
                        const std::wstring& selected);

    QGridLayout* gridLayout() const { return layout_; }

private:
    template <typename Row, typename... Args>
    std::pair<QLabel*, Row*> add(const std::wstring& name, Args&&... args);

    QGridLayout* layout_;
};

} // namespace app::QtView
