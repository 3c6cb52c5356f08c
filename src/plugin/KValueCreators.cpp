#include "plugin/KValueCreators.h"

#include <cmath>
#include <memory>

#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueNumber.h"

template <class T>
KValue* KValueCreatorFor<T>::Create(const KXMLItem& element) const
{
    std::unique_ptr<T> value(make_());
    value->LoadDescription(element);
    return value.release();
}

namespace
{
template <class E>
KValueEnum<E>* MakeEnum()
{
    return new KValueEnum<E>(KValueVariable<int>::WithValue(0));
}

// log10(20) and log10(20000).
const double LogMinimum = 1.3010299956639813;
const double LogMaximum = 4.301029995663981;

constinit const KValueCreatorFor<KValueNumber<int, int, 1, 0>> Int32Creator([] {
    return new KValueNumber<int, int, 1, 0>(KValueVariable<int>::WithValue(0), 0, 100);
});
constinit const KValueCreatorFor<KValueNumber<long long, long long, 1, 0>> Int64Creator([] {
    return new KValueNumber<long long, long long, 1, 0>(KValueVariable<long long>::WithValue(0), 0, 100);
});
constinit const KValueCreatorFor<KValueNumber<short, int, 1, 0>> Int16Creator([] {
    return new KValueNumber<short, int, 1, 0>(KValueVariable<short>::WithValue(0), 0, 100);
});
constinit const KValueCreatorFor<KValueNumber<float, double, 0, 0>> FloatCreator([] {
    return new KValueNumber<float, double, 0, 0>(KValueVariable<float>::WithValue(0.0f), 0.0f, 100.0f);
});
constinit const KValueCreatorFor<KValueNumber<double, double, 0, 0>> DoubleCreator([] {
    return new KValueNumber<double, double, 0, 0>(KValueVariable<double>::WithValue(0.0), 0.0, 100.0);
});
constinit const KValueCreatorFor<KValueStepDouble> StepDoubleCreator([] { return new KValueStepDouble(); });
constinit const KValueCreatorFor<KValuePercents> PercentsCreator([] {
    return new KValuePercents(KValueVariable<double>::WithValue(0.0), 0.0, 1.0);
});
constinit const KValueCreatorFor<KValueSignalGeneratorShape> ShapeCreator([] {
    return new KValueSignalGeneratorShape(KValueVariable<double>::WithValue(5.0), 0.0, 15.0);
});
constinit const KValueCreatorFor<KValueFrequency> FrequencyCreator([] {
    return new KValueFrequency(KValueVariable<double>::WithValue(1000.0), 20.0, 20000.0);
});
constinit const KValueCreatorFor<KValueFrequencyLog> FrequencyLogCreator([] {
    return new KValueFrequencyLog(KValueVariable<double>::WithValue(2.0), LogMinimum, LogMaximum);
});
constinit const KValueCreatorFor<KValueFrequencyLinear> FrequencyLinearCreator([] {
    return new KValueFrequencyLinear(KValueVariable<double>::WithValue(1000.0), 20.0, 20000.0);
});
constinit const KValueCreatorFor<KValueVolume> VolumeCreator([] {
    return new KValueVolume(KValueVariable<double>::WithValue(1.0), 0.0, 1.0);
});
constinit const KValueCreatorFor<KValuePan> PanCreator([] {
    return new KValuePan(KValueVariable<double>::WithValue(0.0), -1.0, 1.0);
});
constinit const KValueCreatorFor<KValuePitch> PitchCreator([] {
    return new KValuePitch(KValueVariable<double>::WithValue(1.0), 0.25, 4.0);
});
constinit const KValueCreatorFor<KValueTimeMS> TimeCreator([] {
    auto* value = new KValueTimeMS(KValueVariable<double>::WithValue(1.0), 0.0, 1.0);
    value->increment = static_cast<double>(0.001f);
    value->largestIncrement = static_cast<double>(0.01f);
    return value;
});
constinit const KValueCreatorFor<KValueEnum<KStdIcon>> StdIconCreator(MakeEnum<KStdIcon>);
constinit const KValueCreatorFor<KValueEnum<KStdBitmap>> StdBitmapCreator(MakeEnum<KStdBitmap>);
constinit const KValueCreatorFor<KValueEnum<KStdCursor>> StdCursorCreator(MakeEnum<KStdCursor>);
constinit const KValueCreatorFor<KValueEnum<KStdFont>> StdFontCreator(MakeEnum<KStdFont>);
constinit const KValueCreatorFor<KValueEnum<KStdColor>> StdColorCreator(MakeEnum<KStdColor>);
constinit const KValueCreatorFor<KValueEnum<KHorizontalObjectLayout>>
    HorizontalLayoutCreator(MakeEnum<KHorizontalObjectLayout>);
constinit const KValueCreatorFor<KValueEnum<KVerticalObjectLayout>>
    VerticalLayoutCreator(MakeEnum<KVerticalObjectLayout>);
constinit const KValueCreatorFor<KValueEnum<KEnumTag::LocaleLanguage>>
    LanguageCreator(MakeEnum<KEnumTag::LocaleLanguage>);
constinit const KValueCreatorFor<KValueEnum<KEnumTag::LocaleCountry>> CountryCreator(MakeEnum<KEnumTag::LocaleCountry>);
constinit const KValueCreatorFor<KValueEnum<KThread::Priority>> PriorityCreator(MakeEnum<KThread::Priority>);
constinit const KValueCreatorFor<KValueEnum<KControlType>> ControlTypeCreator(MakeEnum<KControlType>);
constinit const KValueCreatorFor<KValueEnum<KCaptionType>> CaptionTypeCreator(MakeEnum<KCaptionType>);
constinit const KValueCreatorFor<KValueEnum<KModalValue>> ModalValueCreator(MakeEnum<KModalValue>);
constinit const KValueCreatorFor<KValueEnum<KCheckBoxState>> CheckBoxStateCreator(MakeEnum<KCheckBoxState>);

struct Entry
{
    const char* name;
    const KValueCreator* creator;
};

// Sorted by name (all lower case), for the binary search.
constinit const Entry Creators[] = {
    {"captiontype", &CaptionTypeCreator},
    {"checkboxstate", &CheckBoxStateCreator},
    {"controltype", &ControlTypeCreator},
    {"country", &CountryCreator},
    {"double", &DoubleCreator},
    {"float", &FloatCreator},
    {"frequency", &FrequencyCreator},
    {"frequencylinear", &FrequencyLinearCreator},
    {"frequencylog", &FrequencyLogCreator},
    {"horizontalobjectlayout", &HorizontalLayoutCreator},
    {"int16", &Int16Creator},
    {"int32", &Int32Creator},
    {"int64", &Int64Creator},
    {"language", &LanguageCreator},
    {"modalvalue", &ModalValueCreator},
    {"panorama", &PanCreator},
    {"percents", &PercentsCreator},
    {"pitch", &PitchCreator},
    {"signalgeneratorshape", &ShapeCreator},
    {"stdbitmap", &StdBitmapCreator},
    {"stdcolor", &StdColorCreator},
    {"stdcursor", &StdCursorCreator},
    {"stdfont", &StdFontCreator},
    {"stdicon", &StdIconCreator},
    {"stepdouble", &StepDoubleCreator},
    {"threadpriority", &PriorityCreator},
    {"timems", &TimeCreator},
    {"verticalobjectlayout", &VerticalLayoutCreator},
    {"volume", &VolumeCreator},
};
constexpr int CreatorCount = static_cast<int>(sizeof(Creators) / sizeof(Creators[0]));
}  // namespace

const KValueCreator* KFindValueCreator(const KString& typeName)
{
    int low = 0;
    int high = CreatorCount - 1;
    while (low <= high)
    {
        int middle = (low + high) / 2;
        int c = KStringUtils::CompareNoCase(typeName, KString::FromLiteral(Creators[middle].name));
        if (c == 0)
            return Creators[middle].creator;
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

KValue* KCreateValueFromDescription(const KXMLItem& element)
{
    const KValueCreator* creator = KFindValueCreator(element.GetRequiredAttribute("type"));
    return creator ? creator->Create(element) : nullptr;
}

int KValueCreatorCount() { return CreatorCount; }

KString KValueCreatorName(int index)
{
    if (index < 0 || index >= CreatorCount)
        return KString();
    return KString::FromLiteral(Creators[index].name);
}
