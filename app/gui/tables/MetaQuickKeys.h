#pragma once
// The quick-key dialogs of map and table views: Maths (A P F S L I X Y C),
// Options (trails: R, T, Shift+T; a view with a surface fill: F) and
// Selection (R and C on a view of more than one row and column, then A and
// N), and the Copy Fill directions (the arrow keys) that the maths dialog
// opens. Each keeps the view it was opened for; a view that is gone makes
// every command do nothing. GUI thread only.

#include "app/gui/tables/QuickKeyDialog.h"
#include "framework/core/GuardedPtr.h"

class MetaModelView;
class wxWindow;

// A view whose surface fill can be switched (the 3-D map graph) offers
// "Toggle Fill" among its option quick keys.
class ISurfaceFillView {
public:
    virtual void toggleSurfaceFill() = 0;

protected:
    ~ISurfaceFillView() = default;
};

class QuickKeysMaths : public QuickKeyDialog {
public:
    QuickKeysMaths(wxWindow* parent, wxWindow* view);

private:
    vorn::GuardedPtr<MetaModelView> m_view;
};

class QuickKeysOptions : public QuickKeyDialog {
public:
    QuickKeysOptions(wxWindow* parent, wxWindow* view);

private:
    vorn::GuardedPtr<MetaModelView> m_view;
};

class QuickKeysSelection : public QuickKeyDialog {
public:
    QuickKeysSelection(wxWindow* parent, wxWindow* view);

private:
    vorn::GuardedPtr<MetaModelView> m_view;
};

class QuickKeysCopyFill : public QuickKeyDialog {
public:
    QuickKeysCopyFill(wxWindow* parent, wxWindow* view);

private:
    vorn::GuardedPtr<MetaModelView> m_view;
};

// Opens the copy-fill dialog for the view, modally, over the application's
// top window; it is destroyed when it closes.
void runCopyFillQuickKeys(MetaModelView& view);
