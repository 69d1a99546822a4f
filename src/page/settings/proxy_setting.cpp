/*
 * Builds a form of three text fields, filled from NetworkSettings::stored(), and saves them
 * together when the button in the bar is clicked. Until then edits stay in the fields. The
 * conversion and checks belong to NetworkSettings; the page passes raw text and shows the message
 * of a failed save as a toast.
 */
#include "page/settings/proxy_setting.h"

#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/page_frame.h"
#include "widget/settings_list.h"
#include "widget/theme.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ProxySetting::ProxySetting(QWidget* parent)
    : Page(parent), _proxy(new QLineEdit(this)), _connect(new QLineEdit(this)), _request(new QLineEdit(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("网络设置"));
    auto* done = makeButton(QStringLiteral("完成"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(done);
    frame.content->setContentsMargins(0, 10, 0, 0);

    auto* section = new SettingsSection(QStringLiteral("网络设置"), frame.contentWidget);
    auto* form = new QWidget(section);
    auto* rows = new QFormLayout(form);
    rows->setContentsMargins(2 * Theme::unit, Theme::unit, 2 * Theme::unit, Theme::unit);
    rows->setSpacing(Theme::unit);
    rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const NetworkSettings current = NetworkSettings::stored();
    // One entry per field, in the order shown; the loop below does the same setup for them, so a
    // further setting needs an entry here and a value in the save call.
    const struct {
        const char* label;
        QLineEdit* field;
        const char* placeholder;
        QString value;
    } fields[] = {
        {"代理:", _proxy, "socks5://127.0.0.1:1080", current.proxy},
        {"连接超时:", _connect, "连接超时时间,以秒为单位", current.connectTimeout},
        {"请求超时:", _request, "请求超时时间,以秒为单位", current.requestTimeout},
    };
    for (const auto& field : fields) {
        auto* label = new QLabel(QString::fromUtf8(field.label), form);
        label->setFont(Theme::font(TextStyle::Body));
        field.field->setPlaceholderText(QString::fromUtf8(field.placeholder));
        field.field->setText(field.value);
        // Adding a field to the form's layout moves it from the page to the form as its parent.
        rows->addRow(label, field.field);
    }
    section->addWidget(form);
    frame.content->addWidget(section);
    frame.content->addStretch();

    connect(done, &QPushButton::clicked, this, [this] {
        try {
            // The values fill the struct by position: proxy, connect, request. All three are
            // strings, so a swapped pair would compile and store the wrong time-outs.
            NetworkSettings{_proxy->text(), _connect->text(), _request->text()}.save();
        } catch (const std::exception& error) {
            Utils::toast(QStringLiteral("错误!") + QString::fromUtf8(error.what()));
        }
        Navigator::main()->close(this);
    });
}
