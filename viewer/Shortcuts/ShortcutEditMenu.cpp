#include "Shortcuts/ShortcutEditMenu.h"

#include "Shortcuts/CmdShortcut.h"
#include "Shortcuts/IHotKeyRegistry.h"
#include "Shortcuts/IShortcutPrompts.h"
#include "Shortcuts/ShortcutLineEdit.h"
#include "Widgets/NumberFieldMark.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QVBoxLayout* group(QVBoxLayout* outer, const char* name)
{
    auto* layout = new QVBoxLayout;
    layout->setObjectName(name);
    layout->setSpacing(3);
    outer->addLayout(layout);
    return layout;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

ShortcutEditMenu::ShortcutEditMenu(const IHotKeyRegistry& registry, IShortcutPrompts& prompts, QWidget* parent)
    : QDialog(parent), registry(registry), prompts(prompts)
{
    buildForm();
    setFixedSize(size());
    shortcuts = registry.getCurrentHotKeys();

    // "All" first, the other categories alphabetically.
    QStringList categories = registry.getCategoriesMap().values();
    const QString all = categories.isEmpty() ? QString() : categories.takeFirst();
    std::sort(categories.begin(), categories.end());
    categories.prepend(all);
    categoriesComboBox->addItems(categories);

    shortcutLine->setFocus();
    fillParams(functionsComboBox->currentText());
    fillFunctions(categoriesComboBox->currentText());

    connect(functionsComboBox, qOverload<int>(&QComboBox::activated), shortcutLine,
            qOverload<>(&QWidget::setFocus));
    connect(paramsComboBox, qOverload<int>(&QComboBox::activated), shortcutLine, qOverload<>(&QWidget::setFocus));
    connect(functionsComboBox, &QComboBox::textActivated, this, &ShortcutEditMenu::fillParams);
    connect(shortcutLine, &ShortcutLineEdit::contentsChanged, this, &ShortcutEditMenu::isAllowed);
    connect(shortcutLine, &ShortcutLineEdit::contentsChanged, this, &ShortcutEditMenu::correctShortcut);
    connect(categoriesComboBox, &QComboBox::textActivated, this, &ShortcutEditMenu::fillFunctions);
}

ShortcutEditMenu::~ShortcutEditMenu() = default;

void ShortcutEditMenu::buildForm()
{
    setObjectName("ShortcutEditMenu");
    setWindowTitle(tr("Add hot key"));
    resize(301, 274);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    const QMargins margins = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(6, margins.top(), 6, margins.bottom());

    QVBoxLayout* keyGroup = group(verticalLayout, "verticalLayout_2");
    keyGroup->addWidget(label(this, "label", tr("Hot Key (press to define):")));
    shortcutLine = new ShortcutLineEdit(this);
    shortcutLine->setObjectName("shortcutLine");
    shortcutLine->setPlaceholderText(tr("press to define"));
    shortcutLine->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    keyGroup->addWidget(shortcutLine);

    QVBoxLayout* categoryGroup = group(verticalLayout, "verticalLayout_6");
    categoryGroup->addWidget(label(this, "label_4", tr("Category:")));
    categoriesComboBox = new QComboBox(this);
    categoriesComboBox->setObjectName("categoriesComboBox");
    categoryGroup->addWidget(categoriesComboBox);

    QVBoxLayout* functionGroup = group(verticalLayout, "verticalLayout_3");
    functionGroup->addWidget(label(this, "label_2", tr("Function:")));
    functionsComboBox = new QComboBox(this);
    functionsComboBox->setObjectName("functionsComboBox");
    functionGroup->addWidget(functionsComboBox);

    QVBoxLayout* paramGroup = group(verticalLayout, "verticalLayout_5");
    label_3 = label(this, "label_3", tr("Parameters:"));
    paramGroup->addWidget(label_3);
    paramsComboBox = new QComboBox(this);
    paramsComboBox->setObjectName("paramsComboBox");
    paramGroup->addWidget(paramsComboBox);
    paramsLineEdit = new QLineEdit(this);
    paramsLineEdit->setObjectName("paramsLineEdit");
    connect(paramsLineEdit, &QLineEdit::textEdited, paramsLineEdit, [this] { NumberFieldMark::clear(paramsLineEdit); });
    paramGroup->addWidget(paramsLineEdit);

    infoLabel = label(this, "infoLabel", QString());
    verticalLayout->addWidget(infoLabel);
    verticalLayout->addStretch();
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName("buttonBox");
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ShortcutEditMenu::getShortcut() const
{
    return shortcutLine->text();
}

QString ShortcutEditMenu::getCategory() const
{
    return categoriesComboBox->currentText();
}

QString ShortcutEditMenu::getFunction() const
{
    return functionsComboBox->currentText();
}

QString ShortcutEditMenu::getParameter() const
{
    const QString choice = paramsComboBox->currentText();
    return choice.isEmpty() ? paramsLineEdit->text() : choice;
}

void ShortcutEditMenu::setShortcut(QString name)
{
    shortcutLine->setText(name);
}

void ShortcutEditMenu::setCategory(QString name)
{
    categoriesComboBox->setCurrentIndex(categoriesComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    fillFunctions(name);
}

void ShortcutEditMenu::setFunction(QString name)
{
    functionsComboBox->setCurrentIndex(functionsComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    fillParams(name);
}

void ShortcutEditMenu::setParameter(QString name)
{
    const int index = paramsComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        paramsComboBox->setCurrentIndex(index);
    else
        paramsLineEdit->setText(name);
}

void ShortcutEditMenu::setEditedEntry(const QString& key, const QString& function, const QString& parameter)
{
    const QString command = parameter.isEmpty() ? function : function + QLatin1Char('|') + parameter;
    const auto own = std::find(shortcuts.begin(), shortcuts.end(), qMakePair(key, command));
    if (own != shortcuts.end())
        shortcuts.erase(own);
}

void ShortcutEditMenu::splitCommand(const QString& command, QString& func, QString& param)
{
    const QStringList pieces = command.split(QLatin1Char('|'));
    func = pieces.first();
    param = pieces.last() == pieces.first() ? QString() : pieces.last();
}

void ShortcutEditMenu::fillFunctions(QString catStr)
{
    functionsNames.clear();
    functionsComboBox->clear();
    const QMap<CmdCategory, QString> categories = registry.getCategoriesMap();
    CmdCategory category = Cmd_All;
    for (auto it = categories.constBegin(); it != categories.constEnd(); ++it)
        if (it.value() == catStr) {
            category = it.key();
            break;
        }
    for (CmdShortcut* function : registry.getFunctions())
        if (category == Cmd_All || function->getCategory() == category)
            functionsNames << function->getName();
    std::sort(functionsNames.begin(), functionsNames.end());
    functionsComboBox->addItems(functionsNames);
    fillParams(functionsComboBox->currentText());
}

const CmdShortcut* ShortcutEditMenu::functionNamed(const QString& name) const
{
    const QList<CmdShortcut*> functions = registry.getFunctions();
    const auto found = std::find_if(functions.begin(), functions.end(),
                                    [&](CmdShortcut* f) { return f->getName() == name; });
    return found == functions.end() ? nullptr : *found;
}

bool ShortcutEditMenu::takeTypedParameter()
{
    const QString typed = paramsLineEdit->text();
    const CmdShortcut* function = functionNamed(getFunction());
    if (!paramsComboBox->currentText().isEmpty() || typed.isEmpty() || !function)
        return true;
    QString why;
    const auto stored = function->command()->typedParameter(typed, &why);
    if (!stored) {
        NumberFieldMark::refuse(paramsLineEdit, why);
        return false;
    }
    paramsLineEdit->setText(*stored);
    return true;
}

void ShortcutEditMenu::fillParams(QString func)
{
    paramsLineEdit->clear();
    paramsLineEdit->hide();
    paramsComboBox->clear();
    paramsComboBox->hide();
    label_3->hide();
    infoLabel->clear();
    infoLabel->hide();

    const CmdShortcut* found = functionNamed(func);
    if (!found)
        return;
    const QStringList choices = found->getParams();
    const QString hint = found->getPlaceHolder();
    if (!choices.isEmpty()) {
        label_3->show();
        paramsComboBox->show();
        paramsComboBox->addItems(choices);
    } else if (!hint.isEmpty()) {
        label_3->show();
        paramsLineEdit->show();
        infoLabel->setText(hint);
        infoLabel->show();
    }
}

void ShortcutEditMenu::isAllowed()
{
    const QString key = shortcutLine->text();
    if (key.contains(QLatin1Char('|'))) {
        prompts.information(this, tr("Invalid symbol"), tr("Cannot use \"|\" symbol."));
        shortcutLine->clear();
        shortcutLine->setFocus();
        return;
    }
    // An empty key is no hot key: it never duplicates a row (rows read from a layout may
    // carry one), so clearing the field cannot report again.
    if (key.isEmpty())
        return;
    for (const auto& pair : shortcuts) {
        if (pair.first != key)
            continue;
        QString func;
        QString param;
        splitCommand(pair.second, func, param);
        prompts.information(this, tr("Duplicate Hot Key"),
                            tr("Hot Key \"%1\" already in use for %2(%3).").arg(key, func, param));
        shortcutLine->clear();
        shortcutLine->setFocus();
        return;
    }
}

void ShortcutEditMenu::correctShortcut()
{
    static const QPair<QChar, QChar> kBaseLetters[] = {
        {QChar(0x0118), QChar('E')}, {QChar(0x00D3), QChar('O')}, {QChar(0x0104), QChar('A')},
        {QChar(0x015A), QChar('S')}, {QChar(0x0141), QChar('L')}, {QChar(0x017B), QChar('Z')},
        {QChar(0x0179), QChar('Z')}, {QChar(0x0106), QChar('C')}, {QChar(0x0143), QChar('N')}};
    QString key = shortcutLine->text();
    for (const auto& [letter, base] : kBaseLetters) {
        const int at = key.indexOf(letter);
        if (at < 0)
            continue;
        key[at] = base;
        shortcutLine->setText(key);
        return;
    }
}

void ShortcutEditMenu::done(int r)
{
    if (r != QDialog::Accepted) {
        QDialog::done(r);
        return;
    }
    if (getShortcut().isEmpty()) {
        prompts.information(this, tr("Hot Key required"), tr("Hot Key cannot be empty."));
        return;
    }
    // A typed parameter whose number is none is refused at its field (it ran as 0).
    if (!takeTypedParameter())
        return;
    const QString parameter = getParameter();
    const QString command = parameter.isEmpty() ? getFunction() : getFunction() + QLatin1Char('|') + parameter;
    for (const auto& pair : shortcuts) {
        if (pair.second != command || pair.first.isEmpty())
            continue;
        QString func;
        QString param;
        splitCommand(pair.second, func, param);
        prompts.information(this, tr("Duplicate function"),
                            tr("Selected function %1(%2) already in use for \"%3\" hotkey.").arg(func, param, pair.first));
        return;
    }
    QDialog::done(QDialog::Accepted);
}
