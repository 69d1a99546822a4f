#include "app/routes.h"

#include "page/home/empty_page.h"
#include "widget/navigator.h"

void registerRoutes(Navigator& navigator) {
    navigator.addRoute(QStringLiteral("/empty"), [](const QVariantMap&) { return new EmptyPage; });
}
