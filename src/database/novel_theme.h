// A saved theme of the novel reader: page and text colours with a background image.
#pragma once
#include "model/field.h"
#include "utils/json.h"

#include <string_view>

struct NovelTheme {
    static constexpr std::string_view schemaName = "NovelTheme";

    Text name;
    Text img;       // background image
    Int fit;        // the image's fit mode, coded as the reading setting "novel_bgImg_fit"
    Int filter;     // stored; nothing uses it
    Int bgColor;    // ARGB
    Int textColor;  // ARGB

    // Unset members are left out.
    Json toJson() const;

    bool operator==(const NovelTheme&) const = default;
};

template <>
inline const auto fieldsOf<NovelTheme> = std::tuple{
    Field{"name", &NovelTheme::name},       Field{"img", &NovelTheme::img},
    Field{"fit", &NovelTheme::fit},         Field{"filter", &NovelTheme::filter},
    Field{"bgColor", &NovelTheme::bgColor}, Field{"textColor", &NovelTheme::textColor},
};
