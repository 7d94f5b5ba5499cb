#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QAbstractButton;

namespace sheets
{

// A modal window that writes an output. While its output runs the window
// stays open, whoever asks it to close: done(), accept(), reject() (Esc, the
// title bar's close button), close() and deleteLater() wait, and the last
// such request is carried out once the output has ended. So nothing that the
// closing frees or hides can be pulled from under the output.
class OutputDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit OutputDialog(QWidget* parent = nullptr);
    ~OutputDialog() override;

    // Runs `output` as the window's work (see above).
    void runOutput(const std::function<void()>& output);
    // Makes a click of `button` run `output` as the window's work.
    void connectOutputButton(QAbstractButton* button, std::function<void()> output);

    bool isWorking() const { return m_working; }

    void done(int result) override;

  protected:
    bool event(QEvent* event) override;

  private:
    bool m_working = false;
    std::optional<int> m_closing; // result of a close asked for during the work
    bool m_deleting = false;      // a deferred delete that arrived during the work
};

} // namespace sheets
