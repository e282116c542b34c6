#pragma once
// Toolkit-neutral models that list and combo fills write into. The window shows them through Qt
// adapters; the command line and the tests read them directly.
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalma {

// A combo box: items with a text and the code they carry.
struct ComboItem {
    std::string text;
    std::int64_t code = 0;
    std::string codeText;  // for items that carry a text code
};

class ComboModel {
  public:
    std::vector<ComboItem> items;
    int itemIndex = -1;
    std::string text;  // the edit text of the combo box

    void clear() {
        items.clear();
        itemIndex = -1;
    }
    void add(std::string t, std::int64_t code = 0, std::string codeText = {}) {
        items.push_back({std::move(t), code, std::move(codeText)});
    }
    int count() const { return static_cast<int>(items.size()); }
    int indexOf(const std::string& t) const {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == t) return static_cast<int>(i);
        return -1;
    }
};

// A column of a report-style list view.
struct ListColumn {
    std::string caption;
    int width = 0;
    bool rightAligned = false;
};

// A report-style list view: columns; rows with caption, sub-items, image and state index, check mark and
// data.
struct ListRow {
    std::string caption;
    std::vector<std::string> subItems;
    int imageIndex = -1;
    int stateIndex = -1;
    bool checked = false;
    bool checkable = true;  // false: the row stays unchecked, whatever the user or "check all" does
    std::string note;       // what the row's user should know about it (why it cannot be checked)
    std::intptr_t data = 0;
    std::any adjunto;  // a record the row carries, owned by the row
};

class ListModel {
  public:
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
    int updateDepth = 0;
    int itemIndex = -1;    // the selected row, or -1
    int topIndex = -1;     // the row to scroll to the top of the view, or -1 to leave the view as it is
    bool focused = false;  // the list asks for the focus, its selected row in view

    void beginUpdate() { ++updateDepth; }
    void endUpdate() {
        if (updateDepth > 0) --updateDepth;
    }
    void clear() { rows.clear(); }
    ListRow& add() {
        rows.emplace_back();
        return rows.back();
    }
    int count() const { return static_cast<int>(rows.size()); }
};

// Holds a list in update while it lives: begins the update, and ends it on every way out of the scope, a
// failed statement included.
class EnActualizacion {
  public:
    explicit EnActualizacion(ListModel& lista) : lista_(lista) { lista_.beginUpdate(); }
    ~EnActualizacion() { lista_.endUpdate(); }
    EnActualizacion(const EnActualizacion&) = delete;
    EnActualizacion& operator=(const EnActualizacion&) = delete;

  private:
    ListModel& lista_;
};

// A status bar beside a list: numbered panels of text, as many as were written.
class StatusBarModel {
  public:
    std::vector<std::string> panels;

    void setPanel(int i, std::string text) {
        if (i < 0) return;
        if (static_cast<size_t>(i) >= panels.size()) panels.resize(static_cast<size_t>(i) + 1);
        panels[static_cast<size_t>(i)] = std::move(text);
    }
    const std::string& panel(int i) const {
        static const std::string vacio;
        return i >= 0 && static_cast<size_t>(i) < panels.size() ? panels[static_cast<size_t>(i)] : vacio;
    }
    void clear() { panels.clear(); }
};

// A progress bar as the core sees it. Positions run from 0 to 100 unless the owner sets otherwise.
class ProgressBar {
  public:
    virtual ~ProgressBar() = default;
    virtual void setMax(int max) { max_ = max; }
    virtual int max() const { return max_; }
    virtual void setPosition(int pos) { position_ = pos; }
    virtual int position() const { return position_; }
    virtual void repaint() {}

  private:
    int max_ = 100;
    int position_ = 0;
};

}  // namespace kalma
