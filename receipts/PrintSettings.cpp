/*
 * Gathers the stored print options into one plain struct and turns them into what callers use.
 * Read() takes a snapshot, so later changes to the settings show only after another Read(). Copies
 * and captions stay as stored, and their fallbacks are applied only when copies() or a caption
 * method is called.
 */
#include "receipts/PrintSettings.h"

#include "data/IniFile.h"
#include "data/Settings.h"

namespace {

const Settings::Key<QString>* const kCaptionKeys[3] = {&Settings::Lian1Caption, &Settings::Lian2Caption,
                                                       &Settings::Lian3Caption};

// Only a missing caption takes the fallback; one stored as empty text stays empty.
QString captionOr(const std::optional<QString>& caption, const char16_t* fallback) {
    return caption ? *caption : QString::fromUtf16(fallback);
}

} // namespace

PrintSettings PrintSettings::Read() {
    PrintSettings settings;
    settings.onePaperOneLian = Settings::Read(Settings::OnePaperOneLian);
    settings.copiesText = Settings::Read(Settings::PrintCopies);
    settings.lian2 = Settings::Read(Settings::Lian2);
    settings.lian3 = Settings::Read(Settings::Lian3);
    // A missing key leaves its optional unset, which is how the caption methods later know to use
    // their own default.
    for (int i = 0; i < 3; ++i)
        if (QString caption = Settings::Read(*kCaptionKeys[i]); caption != Settings::kMissingValue)
            settings.captions[i] = caption;
    settings.maskIDCard = Settings::Read(Settings::MaskIDCardOnPrint);
    settings.totalBigForm = ReadTotalBigForm();
    // A value this build does not know prints the usual marks.
    const int mark = Settings::Read(Settings::CapitalBoxMark);
    // The range check comes before the cast: 3 gives Blank, while 4 or -1 gives CrossAndYuan.
    settings.boxMark = mark >= 0 && mark <= int(BoxMark::Blank) ? BoxMark(mark) : BoxMark::CrossAndYuan;
    return settings;
}

MyHelper::CapitalsForm PrintSettings::ReadTotalBigForm() {
    // Any other stored number is the receipt's own form.
    return Settings::Read(Settings::TotalBigForm) == int(MyHelper::CapitalsForm::Accounting)
               ? MyHelper::CapitalsForm::Accounting
               : MyHelper::CapitalsForm::EveryDigit;
}

int PrintSettings::copies() const {
    return IniFile::ParseInteger(copiesText).value_or(1);
}

// lian must be 1 to 3, as it indexes both arrays unchecked; lian 2 reads captions[1].
QString PrintSettings::printedCaption(int lian) const {
    static const char16_t* const defaults[] = {u"① 存根联", u"② 客户联", u"③ 财务联"};
    return captionOr(captions[lian - 1], defaults[lian - 1]);
}

QString PrintSettings::shownCaption(int lian) const {
    static const char16_t* const defaults[] = {u"①存根联", u"②客户联", u"③财务联"};
    return captionOr(captions[lian - 1], defaults[lian - 1]);
}

QStringList PrintSettings::BoxMarkChoices() {
    // Position 2 here pairs with BoxMark::Yuan, which Read() makes of a stored 2.
    return {QStringLiteral("⊗ 和 ￥"), QStringLiteral("仅 ⊗"), QStringLiteral("仅 ￥"),
            QStringLiteral("空白")};
}
