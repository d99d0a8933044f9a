/*
 * Writes a YAML style sheet into the test data folder, loads it with KDStyleSheet and applies one
 * named style to each of six controls. The checks then read the controls back to see that plain
 * properties, a sheet variable and selector-style setter calls with argument lists all took
 * effect.
 */
#include "support/ScreenTestSupport.h"

#include "platform/ui/DatePicker.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "stylesheet/KDStyleSheet.h"

#include <QFile>

namespace {

// Two components of ten rows, so row 3 of component 1, which the sheet selects, exists.
struct Rows : PickerViewDataSource {
    int numberOfComponentsInPickerView(PickerView *) override { return 2; }
    int pickerViewNumberOfRowsInComponent(PickerView *, int) override { return 10; }
};

// The application's sheet reaches the controls through their properties and invokable setters.
TEST_F(ScreenTest, StyleSheetsReachTheControlsPropertiesAndSetters)
{
    const QString path = environment.dataDirectory() + QStringLiteral("/controls.yaml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Quoted hex strings become colours and $tint is the variable from the first line; numbers
    // stand for enum values, which the checks below expect as a rounded-rect border and an
    // always-shown right view for 3 and time mode for 0. A quoted key with colons names a setter,
    // called once per inner list with that list as its arguments.
    file.write("$tint: \"0x336699\"\n"
               "Form.field:\n"
               "  textColor: \"0x112233\"\n"
               "  placeholderColor: $tint\n"
               "  borderStyle: 3\n"
               "  secureTextEntry: yes\n"
               "  rightViewMode: 3\n"
               "Form.gender:\n"
               "  tintColor: $tint\n"
               "  selectedSegmentIndex: 1\n"
               "  \"setEnabled:forSegmentAtIndex:\": [[\"NO\", 0]]\n"
               "Form.reminder:\n"
               "  onTintColor: \"0x00AA00\"\n"
               "  \"setOn:animated:\": [[\"YES\", \"NO\"]]\n"
               "Form.picker:\n"
               "  showsSelectionIndicator: no\n"
               "  textColor: $tint\n"
               "  \"selectRow:inComponent:animated:\": [[\"3\", \"1\", \"NO\"]]\n"
               "Form.note:\n"
               "  textColor: \"0x445566\"\n"
               "  editable: no\n"
               "Form.time:\n"
               "  datePickerMode: 0\n");
    file.close();
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::styleSheetWithContentsOfFile(path);
    ASSERT_TRUE(sheet);

    TextField field;
    SegmentedControl gender({QStringLiteral("Female"), QStringLiteral("Male")});
    Switch reminder;
    Rows rows;
    PickerView picker;
    // Set before styling, so the setter that selects a row finds rows to select.
    picker.setDataSource(&rows);
    TextView note;
    DatePicker time;
    const std::pair<QObject *, const char *> styled[] = {{&field, "Form.field"},   {&gender, "Form.gender"},
                                                         {&reminder, "Form.reminder"}, {&picker, "Form.picker"},
                                                         {&note, "Form.note"},      {&time, "Form.time"}};
    // Each object gets only the style named beside it.
    for (const auto &[object, style] : styled)
        sheet->styleElementWithStyles(object, QString::fromLatin1(style));

    EXPECT_EQ(field.textColor(), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(field.placeholderColor(), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(field.borderStyle(), TextField::BorderStyleRoundedRect);
    EXPECT_TRUE(field.isSecureTextEntry());
    EXPECT_EQ(field.rightViewMode(), TextField::ViewModeAlways);
    EXPECT_EQ(gender.tintColor(), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(gender.selectedSegmentIndex(), 1);
    EXPECT_FALSE(gender.isEnabledForSegmentAtIndex(0));
    EXPECT_TRUE(gender.isEnabledForSegmentAtIndex(1));
    EXPECT_EQ(reminder.onTintColor(), QColor(0x00, 0xAA, 0x00));
    EXPECT_TRUE(reminder.isOn());
    EXPECT_FALSE(picker.showsSelectionIndicator());
    EXPECT_EQ(picker.textColor(), QColor(0x33, 0x66, 0x99));
    EXPECT_EQ(picker.selectedRowInComponent(1), 3);
    EXPECT_EQ(note.textColor(), QColor(0x44, 0x55, 0x66));
    EXPECT_FALSE(note.isEditable());
    EXPECT_EQ(time.datePickerMode(), DatePicker::ModeTime);
}

} // namespace
