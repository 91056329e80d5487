/**
 * @fileoverview The names the Closure Compiler must keep when it minifies a
 * program's module (web/web.cmake): the page's host object, which
 * web_backend.cpp calls as Module.host.NAME, and the calls of emscripten's
 * file system and their options that the page's folder bridge makes
 * (web/folder_bridge.js). Everything else the page uses of the module is
 * exported under quoted names.
 * @externs
 */

/** The program's module: the page hands it its host. */
var NumboModule = {};
NumboModule.host;

/** The page's host (web/host.js). */
var NumboHost = {};
NumboHost.announce;
NumboHost.begin;
NumboHost.ended;
NumboHost.fatal;
NumboHost.fillFolder;
NumboHost.lock;
NumboHost.present;
NumboHost.quiet;
NumboHost.screenChanged;
NumboHost.sleep;
NumboHost.store;
NumboHost.storeNeeds;
NumboHost.takeQueued;
NumboHost.takeRemoteChanges;
NumboHost.tone;
NumboHost.unlock;

/** Emscripten's file system, as the page's folder bridge writes into it. */
var NumboFileSystem = {};
NumboFileSystem.writeFile;
NumboFileSystem.rename;
NumboFileSystem.unlink;

/** FS.writeFile's options. */
var NumboWriteOptions = {};
NumboWriteOptions.flags;
