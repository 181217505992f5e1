<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>NS_QBUtilities</name>
    <message>
        <source>Failed to load &quot;%1&quot; document.</source>
        <translation>ドキュメント &quot;%1&quot; を読み込めませんでした。</translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>ファイルが存在しません。</translation>
    </message>
    <message>
        <source>No program that opens %1 (%2) is installed.</source>
        <translation>%1 (%2) を開くプログラムがインストールされていません。</translation>
    </message>
    <message>
        <source>The program that opens %1 (%2) did not start.</source>
        <translation>%1 (%2) を開くプログラムを起動できませんでした。</translation>
    </message>
</context>
<context>
    <name>qb::app::EffectEditorWindow</name>
    <message>
        <source>&amp;Open</source>
        <translation>開く(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>This preset file doesn&apos;t match effect type.</source>
        <translation>このプリセットファイルはエフェクトの種類に合いません。</translation>
    </message>
    <message>
        <source>The presets could not be listed: no thread could be started (%1).</source>
        <translation>プリセットの一覧を作れませんでした: スレッドを開始できませんでした (%1)。</translation>
    </message>
    <message>
        <source>Failed to save preset file (%1).</source>
        <translation>プリセットファイル (%1) を保存できませんでした。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened: %2.</source>
        <translation>フォルダー %1 を開けません: %2。</translation>
    </message>
    <message>
        <source>The folder %1 is not used: %2.</source>
        <translation>フォルダー %1 は使用されません: %2。</translation>
    </message>
    <message>
        <source>it is a link to another file</source>
        <translation>別のファイルへのリンクです</translation>
    </message>
    <message>
        <source>it is not a plain file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>%1 is not used: %2.</source>
        <translation>%1 は使用されません: %2。</translation>
    </message>
    <message>
        <source>another user owns it</source>
        <translation>別のユーザーが所有しています</translation>
    </message>
    <message>
        <source>every user may change it</source>
        <translation>すべてのユーザーが変更できます</translation>
    </message>
    <message>
        <source>another group may change it</source>
        <translation>別のグループが変更できます</translation>
    </message>
    <message>
        <source>%1 cannot be loaded: %2</source>
        <translation>%1 を読み込めません: %2</translation>
    </message>
    <message>
        <source>%1 is not an effect editor.</source>
        <translation>%1 はエフェクトエディターではありません。</translation>
    </message>
    <message>
        <source>%1 did not open its editor.</source>
        <translation>%1 はエディターを開きませんでした。</translation>
    </message>
    <message>
        <source>%1 did not open its editor: %2.</source>
        <translation>%1 はエディターを開けませんでした: %2。</translation>
    </message>
    <message>
        <source>No editor for %1 can be shown.</source>
        <translation>%1 のエディターを表示できません。</translation>
    </message>
    <message>
        <source>None of the files in %1 is a usable editor for this effect.</source>
        <translation>%1 のファイルには、このエフェクトで使えるエディターがありません。</translation>
    </message>
</context>
<context>
    <name>Launcher</name>
    <message>
        <source>The signature of %1 could not be verified.</source>
        <translation>%1 の署名を確認できませんでした。</translation>
    </message>
</context>
<context>
    <name>ConfirmUpdate</name>
    <message>
        <source>The update list offers %1 new items; a list may offer at most %2. It was not used, and nothing was downloaded.</source>
        <translation>アップデートリストには新しい項目が %1 個ありますが、一つのリストで提供できるのは %2 個までです。このリストは使われず、何もダウンロードされませんでした。</translation>
    </message>
</context>
<context>
    <name>qb::updater::Decompress</name>
    <message>
        <source>Failed to extract.
The file %1 is corrupted. Try to download again.</source>
        <translation>展開できませんでした。
ファイル %1 が壊れています。もう一度ダウンロードしてください。</translation>
    </message>
    <message>
        <source>Could not create directory.</source>
        <translation>フォルダーを作成できませんでした。</translation>
    </message>
    <message>
        <source>Failed to extract.
The file %1 is %2 bytes; a package may have at most %3 bytes.</source>
        <translation>展開できませんでした。
ファイル %1 は %2 バイトです。パッケージの大きさは %3 バイトまでです。</translation>
    </message>
    <message>
        <source>Failed to extract.
In the file %1, %2 is %3 bytes; an entry may have at most %4 bytes.</source>
        <translation>展開できませんでした。
ファイル %1 の %2 は %3 バイトです。一つの項目の大きさは %4 バイトまでです。</translation>
    </message>
</context>
<context>
    <name>qb::updater::FirmUpdater</name>
    <message>
        <source>The system starts the %1 firmware update.&lt;BR&gt;&lt;BR&gt;Close other applications before updating.&lt;BR&gt;&lt;B&gt;While updating, make sure to never turn off the power of the %1 or unplug the cables.&lt;/B&gt;</source>
        <translation>%1 のファームウェアのアップデートを開始します。&lt;BR&gt;&lt;BR&gt;アップデートの前に、ほかのアプリケーションを終了してください。&lt;BR&gt;&lt;B&gt;アップデート中は、%1 の電源を切ったりケーブルを抜いたりしないでください。&lt;/B&gt;</translation>
    </message>
</context>
<context>
    <name>qb::updater::ToolsUpdater</name>
    <message>
        <source>This application will terminate after the %1 installer launches.

Follow the on-screen instructions to install.
(For details, refer to the installation guide included in the compressed file. )</source>
        <translation>%1 のインストーラーが起動すると、このアプリケーションは終了します。

画面の指示に従ってインストールしてください。
（詳しくは、圧縮ファイルに含まれているインストールガイドをご覧ください。）</translation>
    </message>
    <message>
        <source>Failed to start &quot;%1&quot;.</source>
        <translation>&quot;%1&quot; を起動できませんでした。</translation>
    </message>
</context>
<context>
    <name>qb::app::EffectManager</name>
    <message>
        <source>Not enough FX resources.</source>
        <translation>エフェクトのリソースが足りません。</translation>
    </message>
</context>
<context>
    <name>qb::app::OutputUnit</name>
    <message>
        <source>Copy Mix %1 settings to Mix %2 settings?</source>
        <translation>Mix %1 の設定を Mix %2 にコピーしますか？</translation>
    </message>
</context>
<context>
    <name>qb::app::FileDialogs</name>
    <message>
        <source>%1 cannot be shown: %2 of the %3 file descriptors it needs are free (the limit of open files, ulimit -n, is %4).</source>
        <translation>%1 を表示できません: 必要な %3 個のファイル記述子のうち空いているのは %2 個です (開けるファイル数の上限 ulimit -n は %4 です)。</translation>
    </message>
</context>
</TS>
