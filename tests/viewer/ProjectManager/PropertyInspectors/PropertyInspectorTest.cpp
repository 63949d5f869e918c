/*
 * Tests the common base of the inspectors and the dock widget that displays their browsers.
 * SampleInspector fills the base's managers and browser with one property of several kinds and
 * makes protected members public, so tests can set and read values by name or pass them through
 * XML. FakeHost registers itself as the host for as long as it lives; Show reaches the dock
 * through it, and showing without one throws. The order in which a host and its inspectors are
 * destroyed therefore matters in the dock tests.
 */
#include "ProjectManager/PropertyInspectors/IPropertyInspectorHost.h"
#include "ProjectManager/PropertyInspectors/PropertyInspector.h"
#include "ProjectManager/PropertyInspectors/PropertyInspectorWidget.h"

#include <QFontMetrics>
#include <QTreeWidgetItem>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using ::testing::EndsWith;

namespace {

// An inspector with one value of each kind; the constant "Points" sits below the group.
class SampleInspector : public PropertyInspector {
public:
    // With build false the constructor stops before InspectorFullyBuilded, which lets a test
    // change values while the inspector is still unfinished.
    explicit SampleInspector(bool build = true)
    {
        QtVariantProperty* group = propertyManager.addProperty(QtVariantPropertyManager::groupTypeId(), "Display");
        // This property comes from the constant manager, which makes it read-only to the user;
        // code can still set it by name. It is added first, so it is the group's child 0, which a
        // test below relies on.
        group->addSubProperty(constantPropertyManager.addProperty(QMetaType::Int, "Points"));
        group->addSubProperty(propertyManager.addProperty(QMetaType::QString, "Name"));
        browser->addProperty(group);
        // Only the first element spells out std::pair: the list's type is deduced from it, and the
        // other braces convert to that type. Its int cast therefore fixes the type of all the ids.
        for (auto [type, name] : {std::pair{int(QMetaType::Bool), "Visible"}, {int(QMetaType::Int), "Count"},
                                  {int(QMetaType::Double), "Ratio"}, {int(QMetaType::QColor), "Colour"},
                                  {int(QMetaType::QFont), "Font"},
                                  {QtCustomVariantPropertyManager::classesTypeId(), "Classes"}})
            browser->addProperty(propertyManager.addProperty(type, name));
        SetPropertyValue("Count", 3);
        if (build)
            InspectorFullyBuilded();
    }
    using PropertyInspector::browser;
    using PropertyInspector::GetPropertyValue;
    using PropertyInspector::getBoolXmlElement;
    using PropertyInspector::getColorXmlElement;
    using PropertyInspector::getDoubleXmlElement;
    using PropertyInspector::getFontXmlElement;
    using PropertyInspector::getIntXmlElement;
    using PropertyInspector::InspectorFullyBuilded;
    using PropertyInspector::readBoolXmlElement;
    using PropertyInspector::readColorXmlElement;
    using PropertyInspector::readDoubleXmlElement;
    using PropertyInspector::readFontXmlElement;
    using PropertyInspector::readIntXmlElement;
    using PropertyInspector::SetItemChildsExpanded;
    using PropertyInspector::SetPropertyValue;
};

class FakeHost : public IPropertyInspectorHost {
public:
    // The dock has no parent, so this host owns it and deletes it in the destructor.
    PropertyInspectorWidget* dock = new PropertyInspectorWidget;
    QList<QDockWidget*> raised;
    FakeHost() { PropertyInspector::setHost(this); }
    ~FakeHost() override
    {
        // The host is withdrawn before the dock goes, so no inspector can ask for a dock through a
        // host that is being destroyed.
        PropertyInspector::setHost(nullptr);
        delete dock;
    }
    PropertyInspectorWidget* propertyInspectorWidget() override { return dock; }
    // Requests are only recorded, so a test can tell a plain Show from one that also raises the
    // dock.
    void setDockWidgetOnTop(QDockWidget* d) override { raised << d; }
};

} // namespace

TEST(PropertyInspector, ReportsEditableChangesOnlyOnceBuilt)
{
    SampleInspector inspector(false);
    QSignalSpy changed(&inspector, qOverload<>(&PropertyInspector::ValueChanged));
    inspector.SetPropertyValue("Count", 4);
    EXPECT_EQ(changed.size(), 0);
    inspector.InspectorFullyBuilded();
    // Finishing the build sends one signal for everything set before it, not one for each change.
    EXPECT_EQ(changed.size(), 1); // the initial state

    inspector.SetPropertyValue("Count", 4); // unchanged
    inspector.SetPropertyValue("Points", 99); // read-only
    EXPECT_EQ(changed.size(), 1);
    // The read-only value did change; it was only not reported.
    EXPECT_EQ(inspector.GetPropertyValue("Points"), 99);
    // Follows the group's first child, "Points", to its row in the tree and reads column 1, the
    // value the user sees.
    EXPECT_EQ(inspector.browser->treeItem(inspector.browser->items(
                  inspector.browser->topLevelItems()[0]->children()[0]->property())[0])->text(1), "99");
    inspector.SetPropertyValue("Count", 5);
    inspector.SetPropertyValue("Classes", "2"); // no range: stays empty, nothing to report
    // Only the step of Count from 4 to 5 adds a signal to the one sent at the end of the build.
    EXPECT_EQ(changed.size(), 2);
}

TEST(PropertyInspector, UnknownNamesThrowLogicErrorNamingThem)
{
    SampleInspector inspector;
    QDomDocument doc;
    QDomElement root = doc.createElement("root");
    // The matcher needs something to call, so the throwing expression is wrapped in a lambda.
    EXPECT_THAT([&] { inspector.GetPropertyValue("Nope"); },
                ::testing::ThrowsMessage<std::logic_error>(
                    "PropertyInspector::GetPropertyValue() - has no property named 'Nope'"));
    // Names are matched with their case: "Count" exists, "count" does not.
    EXPECT_THAT([&] { inspector.SetPropertyValue("count", 1); },
                ::testing::ThrowsMessage<std::logic_error>(EndsWith("has no property named 'count'")));
    EXPECT_THROW(inspector.getIntXmlElement(doc, "Nope", "x"), std::logic_error);
    // The element "x" is missing too, yet the unknown property decides: it throws instead of being
    // treated as a missing value.
    EXPECT_THROW(inspector.readIntXmlElement(root, "Nope", "x"), std::logic_error);
}

TEST(PropertyInspector, NameColumnFitsTheWidestNameNestedOnesIndented)
{
    SampleInspector inspector;
    const QFontMetrics m(inspector.browser->font());
    int expected = 0;
    // These names repeat what SampleInspector adds, so a property added there belongs here or in
    // the nested list. Nested names get 64 pixels instead of 40, so a shorter nested name can
    // still set the width.
    for (const char* top : {"Display", "Visible", "Count", "Ratio", "Colour", "Font", "Classes"})
        expected = std::max(expected, 40 + m.horizontalAdvance(top));
    for (const char* nested : {"Points", "Name"})
        expected = std::max(expected, 64 + m.horizontalAdvance(nested));
    EXPECT_EQ(inspector.browser->defaultPropertyWidth(), expected);
}

TEST(PropertyInspector, ExpandsOrCollapsesBelowAnItemOnly)
{
    SampleInspector inspector;
    QtBrowserItem* group = inspector.browser->topLevelItems()[0];
    inspector.SetItemChildsExpanded(group, false);
    // The call concerns the children only; the item passed in stays open.
    EXPECT_TRUE(inspector.browser->isExpanded(group));
}

TEST(PropertyInspector, ValuesRoundTripThroughXml)
{
    SampleInspector inspector;
    QFont font("Serif");
    font.setPointSize(11);
    font.setBold(true);
    font.setStrikeOut(true);
    inspector.SetPropertyValue("Visible", true);
    inspector.SetPropertyValue("Count", -12);
    // Nine significant digits, more than the six of default number formatting, which would store
    // 1.23457.
    inspector.SetPropertyValue("Ratio", 1.23456789);
    inspector.SetPropertyValue("Colour", QColor(1, 2, 3, 4));
    inspector.SetPropertyValue("Font", font);

    QDomDocument doc;
    QDomElement root = doc.createElement("layout");
    root.appendChild(inspector.getBoolXmlElement(doc, "Visible", "visible"));
    root.appendChild(inspector.getIntXmlElement(doc, "Count", "count"));
    root.appendChild(inspector.getDoubleXmlElement(doc, "Ratio", "ratio"));
    root.appendChild(inspector.getColorXmlElement(doc, "Colour", "colour"));
    root.appendChild(inspector.getFontXmlElement(doc, "Font", "font"));
    EXPECT_EQ(root.firstChildElement("visible").text(), "1");
    EXPECT_EQ(root.firstChildElement("ratio").text(), "1.23456789") << "every digit the value holds";
    EXPECT_EQ(root.firstChildElement("font").firstChildElement("point_size").text(), "11");

    // A second inspector does the reading, so no value can be left over from the writing one.
    SampleInspector other;
    other.readBoolXmlElement(root, "Visible", "visible");
    other.readIntXmlElement(root, "Count", "count");
    other.readDoubleXmlElement(root, "Ratio", "ratio");
    other.readColorXmlElement(root, "Colour", "colour");
    other.readFontXmlElement(root, "Font", "font");
    EXPECT_TRUE(other.GetPropertyValue("Visible").toBool());
    EXPECT_EQ(other.GetPropertyValue("Count"), -12);
    EXPECT_EQ(other.GetPropertyValue("Ratio").toDouble(), 1.23456789);
    EXPECT_EQ(other.GetPropertyValue("Colour").value<QColor>(), QColor(1, 2, 3, 4));
    const QFont read = other.GetPropertyValue("Font").value<QFont>();
    EXPECT_EQ(read.family(), "Serif");
    EXPECT_EQ(read.pointSize(), 11);
    EXPECT_TRUE(read.bold());
    EXPECT_TRUE(read.strikeOut());
    // Italic was not set, so this catches a reader that mixes up the style flags.
    EXPECT_FALSE(read.italic());
}

TEST(PropertyInspector, ReadersTakeMissingOrOddTextsAsDocumented)
{
    SampleInspector inspector;
    QDomDocument doc;
    // The count's text is no number, and the colour has one bad channel, g, among three good ones.
    doc.setContent(QStringLiteral("<l><visible>false</visible><count>abc</count>"
                                  "<colour><r>1</r><g>x</g><b>3</b><a>4</a></colour></l>"));
    QDomElement root = doc.documentElement();
    inspector.SetPropertyValue("Colour", QColor(9, 9, 9));
    inspector.readBoolXmlElement(root, "Visible", "visible");
    EXPECT_TRUE(inspector.GetPropertyValue("Visible").toBool()); // only "0" is false
    inspector.readIntXmlElement(root, "Count", "count");
    // Count starts at 3, so 0 shows that the unreadable text replaced the value instead of leaving
    // it.
    EXPECT_EQ(inspector.GetPropertyValue("Count"), 0);  // the property's floor, as for a missing one
    // A colour with a channel that is no number leaves the colour as it was, never black.
    inspector.readColorXmlElement(root, "Colour", "colour");
    // The good channels are not applied on their own: the result is the old colour, not a mix with
    // red 1 and blue 3.
    EXPECT_EQ(inspector.GetPropertyValue("Colour").value<QColor>(), QColor(9, 9, 9));
    // Set to false first, so that true below can only come from reading the missing element.
    inspector.SetPropertyValue("Visible", false);
    inspector.readBoolXmlElement(root, "Visible", "missing");
    EXPECT_TRUE(inspector.GetPropertyValue("Visible").toBool());
}

TEST(PropertyInspectorWidget, ShowsOneBrowserAtATimeAndKeepsTheOthers)
{
    // Declared before the inspectors, the host is destroyed after them, so the dock outlives both
    // browsers' owners.
    FakeHost host;
    SampleInspector first;
    SampleInspector second;
    host.dock->show();

    first.Show();
    EXPECT_EQ(host.dock->widget(), first.browser);
    // The collapsed group is a mark: if it is still collapsed when the browser returns, the
    // browser was kept and not rebuilt.
    first.browser->setExpanded(first.browser->topLevelItems()[0], false);
    second.ShowAndActivate();
    EXPECT_EQ(host.dock->widget(), second.browser);
    // One entry for two calls: Show leaves the dock where it is, ShowAndActivate raises it.
    EXPECT_EQ(host.raised, QList<QDockWidget*>{host.dock});
    EXPECT_EQ(first.browser->parent(), host.dock);
    EXPECT_TRUE(first.browser->isHidden());
    // The answer is about the dock, not about whose browser it holds: it is true for the first
    // inspector while the second one's browser is shown.
    EXPECT_TRUE(first.IsPropertyInspectorWidgetVisible());

    first.Show();
    EXPECT_FALSE(first.browser->isExpanded(first.browser->topLevelItems()[0]));
    host.dock->setQtAbstractPropertyBrowser(nullptr);
    EXPECT_NE(host.dock->widget(), first.browser);
    // Passing null puts another widget in the browser's place, so the dock is not left empty.
    EXPECT_NE(host.dock->widget(), nullptr);
    // Qt's main window finds docks by object name when it restores a saved state, so renaming this
    // one would lose its stored place.
    EXPECT_EQ(host.dock->objectName(), "PropertyInspectorWidget");
    EXPECT_EQ(host.dock->windowTitle(), "Property Inspector");
}

TEST(PropertyInspectorWidget, ClosingTheDockReleasesTheShownBrowser)
{
    SampleInspector inspector;
    {
        // The inner block destroys the host and its dock while the inspector lives on, the reverse
        // of the order in the test above.
        FakeHost host;
        inspector.Show();
    }
    // Qt deletes a widget's children with it, so the dock has to let the browser go first, or the
    // inspector would be left with a dangling pointer.
    EXPECT_EQ(inspector.browser->parent(), nullptr);
    inspector.SetPropertyValue("Count", 8); // the inspector still works
}

TEST(PropertyInspector, ShowingWithoutAHostIsAnError)
{
    SampleInspector inspector;
    // No FakeHost is alive here, and each one clears the host when it is destroyed, so the result
    // does not depend on which tests ran before.
    EXPECT_THROW(inspector.Show(), std::logic_error);
}
