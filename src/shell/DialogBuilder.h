// Makes the Qt child widgets of a dialog template on a host widget, at the template's
// positions converted from dialog units, and keeps them by id in template (= Tab) order.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/DialogUnits.h"
#include "res/DialogTemplates.h"

namespace shell {

// CP932 text to and from what a widget shows.
QString FromCp932(const std::string& cp932);
std::string ToCp932(const QString& text);

// The control id a widget carries (templates, panes); 0 when it has none.
void SetControlId(QWidget* widget, int id);
int ControlId(const QWidget* widget);

class CDialogBuilder {
 public:
  CDialogBuilder();

  // Creates every control of `tmpl` as a child of `host`, with the template's font, placed at
  // `origin` plus its converted position, and links the Tab stops in template order. Kinds:
  // edit QLineEdit (multi-line QPlainTextEdit), label QLabel, group box QGroupBox (kept
  // behind its neighbours, transparent to the mouse), push button QPushButton, drop-down
  // list QComboBox, icon QLabel with the application icon, frame QFrame. A field's label is
  // its buddy and gives it its accessible name. Returns false when
  // the host is null or the controls were built already.
  bool Build(const res::DialogTemplate& tmpl, QWidget* host, QPoint origin = {});
  // Builds template `templateId` into `dialog` as a fixed-size modal dialog with the
  // template's title, a system menu and a close box. False when there is no such template.
  bool BuildDialog(int templateId, QDialog& dialog);

  // The first control with `id`, or null.
  QWidget* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  // All controls in template order, statics included.
  const std::vector<QWidget*>& Controls() const { return m_controls; }
  // The focusable controls in Tab order.
  const std::vector<QWidget*>& TabOrder() const { return m_tabOrder; }

  const res::DialogTemplate* Template() const { return m_pTemplate; }
  const QFont& Font() const { return m_font; }
  const platform::CDialogUnits& Units() const { return m_units; }
  // The template's size in pixels (the client area).
  QSize ClientSize() const;

 private:
  QWidget* MakeControl(const res::ControlTemplate& c, QWidget* host);
  // Names each field for screen readers by its label (made the label's buddy) or, without
  // one, by the group box it lies in.
  void LinkLabels(const res::DialogTemplate& tmpl);

  const res::DialogTemplate* m_pTemplate = nullptr;
  QFont m_font;
  platform::CDialogUnits m_units;
  std::vector<QWidget*> m_controls;
  std::vector<QWidget*> m_tabOrder;
};

}  // namespace shell
