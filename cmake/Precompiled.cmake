# Precompiled headers: the Qt, QCoro and standard headers nearly every file
# includes, compiled once for each kind of target and reused by the others.
#
# GCC takes a precompiled header only if every macro defined when it was made
# is defined the same way where it is used, and no macro the headers test is
# defined only at the user. So each header is made by a small target of its
# own that links just the Qt modules of its kind: every user links at least
# those, and what users add (their own definitions, Qt DBus, Svg) is not
# tested by the headers. -Winvalid-pch turns a mismatch into an error.

set(DODUVADIV_PCH_CORE
  <algorithm> <array> <chrono> <cmath> <functional> <memory> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QJsonValue> <QList> <QLocale> <QMap> <QMutex> <QObject> <QPointer>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariantMap>
  <QCoro/QCoroTask> <QCoro/QCoroFuture>)
set(DODUVADIV_PCH_WIDGETS
  <QApplication> <QColor> <QFrame> <QHBoxLayout> <QLabel> <QMenu> <QPainter> <QPainterPath>
  <QPushButton> <QScrollArea> <QScrollBar> <QTextDocument> <QToolButton> <QVBoxLayout> <QWidget>)
set(DODUVADIV_PCH_TEST <QSignalSpy> <QTest>)

# Makes the precompiled header of one kind: doduvadiv_pch_<kind> compiles
# <headers...> with the libraries given after LIBS.
function(doduvadiv_add_pch kind)
  cmake_parse_arguments(PARSE_ARGV 1 PCH "" "" "HEADERS;LIBS")
  add_library(doduvadiv_pch_${kind} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  set_target_properties(doduvadiv_pch_${kind} PROPERTIES AUTOMOC OFF)
  target_link_libraries(doduvadiv_pch_${kind} PRIVATE doduvadiv_flags ${PCH_LIBS})
  target_precompile_headers(doduvadiv_pch_${kind} PRIVATE ${PCH_HEADERS})
endfunction()

# Compiles <target> with the precompiled header of <kind>.
function(doduvadiv_use_pch target kind)
  target_precompile_headers(${target} REUSE_FROM doduvadiv_pch_${kind})
endfunction()
