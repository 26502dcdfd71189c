// The data exchange and validation of dialogs: a table of bindings in exchange order, each
// tying a control id to a value (a member pointer or a getter/setter pair). The load
// direction writes the values into the controls; the save direction reads and checks them,
// stops at the first failure, reports it once in a warning box and puts the focus on the
// failing field with its text selected.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qrx::platform {

class Dialog;

// Texts of the exchange failures, by their string ids.
inline constexpr int kMsgEnterInteger = 61712;        // "Enter an integer."
inline constexpr int kMsgEnterNumber = 61713;         // "Enter a number."
inline constexpr int kMsgEnterIntegerBetween = 61714; // "Enter an integer between %1 and %2."
inline constexpr int kMsgEnterNumberBetween = 61715;  // "Enter a number between %1 and %2."
inline constexpr int kMsgEnterNoMoreThan = 61716;     // "Enter no more than %1 characters."
// The text of one of the five messages above ("" for other ids).
std::string ExchangeMessageText(int messageId);
// Replaces "%1" and "%2" in a message text.
std::string FormatMessage2(const std::string& text, const std::string& p1, const std::string& p2);

enum class BindKind {
    Float,      // edit field of a single-precision real, written "%.*g" with 6 digits
    Double,     // edit field of a double, written "%.*g" with 15 digits
    Int,        // edit field of a whole number, written in decimal
    Text,       // edit field (or static, combo edit) text as is
    Check,      // check box: 0 clear, 1 checked, 2 indeterminate
    Radio,      // radio group from its first button: 0-based position, -1 none
    ComboIndex, // combo or list box: 0-based selected position, -1 none
    ComboText,  // combo: the selected item's text (editable combo: its edit text)
};

struct Binding {
    int controlId = 0;
    BindKind kind = BindKind::Text;
    std::optional<double> min; // for Float the bounds are single-precision values
    std::optional<double> max;
    // Text: the most characters the field takes (0: any number). The load direction limits
    // the edit to it, so that no more can be typed; the save direction refuses a longer text.
    size_t maxChars = 0;
    std::function<double()> getNumber; // Float, Double
    std::function<void(double)> setNumber;
    std::function<int()> getInt; // Int, Check, Radio, ComboIndex
    std::function<void(int)> setInt;
    std::function<std::string()> getText; // Text, ComboText
    std::function<void(const std::string&)> setText;

    bool HasRange() const { return min.has_value() && max.has_value(); }
};

// The table, built in exchange order. Member pointers must outlive the table (they point
// into the dialog that owns it).
class Bindings {
public:
    Bindings& Float(int id, float* member);
    Bindings& Float(int id, float* member, float min, float max);
    Bindings& Float(int id, std::function<float()> get, std::function<void(float)> set, std::optional<float> min = {},
                    std::optional<float> max = {});
    Bindings& Double(int id, double* member);
    Bindings& Double(int id, double* member, double min, double max);
    Bindings& Int(int id, int* member);
    Bindings& Int(int id, int* member, int min, int max);
    Bindings& Int(int id, std::function<int()> get, std::function<void(int)> set, std::optional<int> min = {},
                  std::optional<int> max = {});
    Bindings& Text(int id, std::string* member);
    Bindings& Text(int id, std::string* member, size_t maxChars);
    Bindings& Text(int id, std::function<std::string()> get, std::function<void(const std::string&)> set);
    Bindings& Check(int id, int* member);
    Bindings& Check(int id, std::function<int()> get, std::function<void(int)> set);
    Bindings& Radio(int firstButtonId, int* member);
    Bindings& Radio(int firstButtonId, std::function<int()> get, std::function<void(int)> set);
    Bindings& ComboIndex(int id, int* member);
    Bindings& ComboIndex(int id, std::function<int()> get, std::function<void(int)> set);
    Bindings& ComboText(int id, std::string* member);

    Bindings& Add(Binding binding);
    void Clear() { list_.clear(); }
    const std::vector<Binding>& List() const { return list_; }
    size_t Size() const { return list_.size(); }

private:
    std::vector<Binding> list_;
};

// What a save exchange found wrong (the first failure only).
struct ExchangeFailure {
    int controlId = 0;
    int messageId = 0;
    std::string message; // the text shown
};

// Runs the table in one direction on the dialog's controls. Bindings whose control the
// dialog does not have are passed over. The save direction returns false at the first
// failure after reporting it (message box, focus, select-all); `failure` receives it.
bool RunExchange(Dialog& dialog, const Bindings& bindings, bool save, ExchangeFailure* failure = nullptr);

// Control ids of bindings that no control of the template carries (for checks of tables).
std::vector<int> UnboundControlIds(const Dialog& dialog, const Bindings& bindings);

} // namespace qrx::platform
