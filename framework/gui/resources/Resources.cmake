# The framework's pictures: SVG drawings of our own, rendered to PNG at the
# six scale percents at build time by the icon renderer (the program's own
# SVG renderer, compiled into a small tool) and embedded into vorn_gui with
# their start-up table (registerGuiResources). Included by
# framework/gui/CMakeLists.txt, in whose directory the generated source must
# be made.
include(EmbedResources)

add_executable(calvix_icon_render
  resources/IconRender.cpp
  svg/SvgException.cpp
  svg/SvgNumbers.cpp
  svg/SvgPathTokenizer.cpp
  svg/SvgGradient.cpp
  svg/SvgPathRenderer.cpp
  svg/SvgXmlScanner.cpp
  svg/SvgReader.cpp
  svg/SvgDocument.cpp)
target_include_directories(calvix_icon_render PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_libraries(calvix_icon_render PRIVATE vorn_core calvix::wx calvix::agg calvix::png)

set(gui_icons
  rename gauge-image checkbox properties
  arrow-down arrow-up close collapse-left cross dark-close delete error expand-right folder folder-open info plus save
  lock search tick warning warning-overlay connect disconnect channels go app-update
  copy paste script logger layout-lock gauge-group icon_image
  tab view-sidebar windows wizard sizer-column sizer-row port-settings
  active-layout arrow-back arrow-forward folder-ecus folder-places folder-tree folder-versions refresh star
  star-border star-filled update home
  skip power undo redo fullscreen freeze
  split-cols split-rows dock_close dock_autohide dock_pinned
  dock_top dock_top_hover dock_left dock_left_hover dock_right dock_right_hover dock_bottom dock_bottom_hover
  dock_inside dock_inside_hover dock_insert dock_insert_hover
  ungroup)
# The pictures of the map and table views' tool bar, caption button and pin selectors.
list(APPEND gui_icons follow-off follow-hard follow-soft soft-select trails select-all rotate-3d not-gate dock_dotdotdot)
# The corner button of the map and table grid.
list(APPEND gui_icons map-graph)
# The main menus' and working layouts' pictures.
list(APPEND gui_icons history package log-playback swap-horiz folder-open-drop)
# The page pictures of the preferences.
list(APPEND gui_icons icon_port icon_general icon_bigfolder icon_colours)
# The 3D map graph's rotation-mode command.
list(APPEND gui_icons rotate)
# The map and table grid views: their view icons and caption buttons.
list(APPEND gui_icons map-grid table-grid dock_arrow_right dock_arrow_down pencil)
# The calibration and ECU commands and the save question.
list(APPEND gui_icons saveas savenew compare convert upload-file upload-go download store-flash)
# The new-calibration command.
list(APPEND gui_icons new)
# The views catalogue: its entries' pictures, the caption buttons of its
# panel and the commands of its menu.
list(APPEND gui_icons parameter option options-all table-graph logmap-graph view-explorer dock_config dock_split
  dock_nosplit cut map-slice map-target calculate logmap-slice aspect audit gauge-bar potbox gauge-text play notes
  numberedit gauge-value radio-checked scope sequencer generator gauge-needle toggle-button)
# The work page's "Add View" entries.
list(APPEND gui_icons can-bus can-signal drop-down logmap-grid ecu sensor units button grid settings)
# The object picker: its sort states and the open folders of its category tree.
list(APPEND gui_icons sort-none sort-asc sort-desc folder-expanded)
# The channel and option grids' lock and insert entries.
list(APPEND gui_icons key insert-row)
# The firmware wizard's pictures and the firmware and internal log commands.
list(APPEND gui_icons icon_chip_big icon_chip_big_tick icon_chip_big_warn icon_big_success icon_big_error
  program-firmware log-read)
# The internal log download's header pictures.
list(APPEND gui_icons icon_big_download icon_big_info)
# The log map control view's stop and restart-capturing buttons.
list(APPEND gui_icons stop zero-clear)
# The layout model's wizard steps and the catalogue's parameter tables.
list(APPEND gui_icons page parameter-table)
# The table grid's caption button for its graph popup.
list(APPEND gui_icons dock_graph)
# The item grids' caption button for their lock.
list(APPEND gui_icons dock_locked dock_unlocked)
# The units dialog's edit button.
list(APPEND gui_icons units-user)
# The comm-code editor's byte-order toggle.
list(APPEND gui_icons reverse-endian)
# The frame that follows several dragged item-grid rows.
list(APPEND gui_icons options)
# The audit graph's jump node.
list(APPEND gui_icons audit-go)
# The main frame's Add Scope and Add Wizard List View commands.
list(APPEND gui_icons gauge-graph wizard-list)
# The Keyboard Shortcuts command.
list(APPEND gui_icons keyboard help)
# The dark theme's command.
list(APPEND gui_icons theme)
# The log view's ruler drag and the segment strip's menu.
list(APPEND gui_icons arrow-nesw timer zoom-in)
# The log transport panel's rewind and loop buttons, the mapping page's
# defaults button and the playback dialog's palette button.
list(APPEND gui_icons skip_previous loop reset-default palette)
# The log map builder's View Log button.
list(APPEND gui_icons line-chart)
# The playback lanes page's add-lane and add-channel buttons.
list(APPEND gui_icons add-lane log-channel-add)
# The CAN telemetry page's DBC and radio telemetry export tools.
list(APPEND gui_icons database-save beacon)
# The wizard manager's add-folder and edit buttons and the wizard editor's
# page menu.
list(APPEND gui_icons folder-add layout-edit more-vertical)
# The views' context menus: the screen shot and the edit commands' Select None.
list(APPEND gui_icons camera select-none)
set(gui_icon_files "")
foreach(icon IN LISTS gui_icons)
  list(APPEND gui_icon_files "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/${icon}.svg")
endforeach()
set(gui_resource_rows "")
calvix_render_svg_icons(gui_resource_rows
  TOOL calvix_icon_render
  BASE_SIZE 16
  OUTPUT_DIR "${CMAKE_CURRENT_BINARY_DIR}/icons"
  SCALES 100 125 150 200 300 400
  FILES ${gui_icon_files})
# The message-box pictures, drawn on the same view box at 48 pixels and
# named "<name>.48x48.png".
set(box_icon_files "")
foreach(icon IN ITEMS warning error question info lock app-update folder-open connect power cog tab search delete
    rename)
  list(APPEND box_icon_files "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/${icon}.svg")
endforeach()
set(box_resource_rows "")
calvix_render_svg_icons(box_resource_rows
  TOOL calvix_icon_render
  BASE_SIZE 48
  OUTPUT_DIR "${CMAKE_CURRENT_BINARY_DIR}/icons48"
  SCALES 100 125 150 200 300 400
  FILES ${box_icon_files})
list(TRANSFORM box_resource_rows REPLACE "^([a-z-]+)\\.png$" "\\1.48x48.png")
list(APPEND gui_resource_rows ${box_resource_rows})
calvix_embed_resources(vorn_gui
  FUNCTION vorn::gui::wx::registerGuiResources
  ROWS ${gui_resource_rows})
