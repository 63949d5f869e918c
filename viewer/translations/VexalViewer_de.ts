<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Designed and developed by Velkor Software</source>
        <translation>Entworfen und entwickelt von Velkor Software</translation>
    </message>
    <message>
        <source>External licenses:</source>
        <translation>Fremde Lizenzen:</translation>
    </message>
    <message>
        <source>Revision number: </source>
        <translation>Revisionsnummer: </translation>
    </message>
    <message>
        <source>Program version: </source>
        <translation>Programmversion: </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Point clouds has been modified. Do you want to exit application without update?</source>
        <translation>Die Punktwolken wurden geändert. Wollen Sie das Programm ohne Aktualisierung beenden?</translation>
    </message>
    <message>
        <source>Do you want to exit application?</source>
        <translation>Wollen Sie das Programm beenden?</translation>
    </message>
    <message>
        <source>Do you want to clear data in cache?</source>
        <translation>Wollen Sie die Daten im Cache löschen?</translation>
    </message>
    <message>
        <source>Cache cleared.</source>
        <translation>Cache gelöscht.</translation>
    </message>
    <message>
        <source>There are still some files in cache directory. Please close all windows using cache directories except </source>
        <translation>Im Cache-Verzeichnis sind noch Dateien. Bitte schließen Sie alle Fenster, die Cache-Verzeichnisse benutzen, außer </translation>
    </message>
    <message>
        <source> before clearing cache.</source>
        <translation>, bevor Sie den Cache löschen.</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Not available in this version</source>
        <translation>In dieser Version nicht verfügbar</translation>
    </message>
    <message>
        <source>Display Options</source>
        <translation>Anzeigeoptionen</translation>
    </message>
    <message>
        <source>Clipping box </source>
        <translation>Schnittquader </translation>
    </message>
    <message>
        <source>Cross Section</source>
        <translation>Querschnitt</translation>
    </message>
    <message>
        <source>Display mode</source>
        <translation>Anzeigemodus</translation>
    </message>
    <message>
        <source>Vexal</source>
        <translation>Vexal</translation>
    </message>
    <message>
        <source>New project</source>
        <translation>Neues Projekt</translation>
    </message>
    <message>
        <source>Open project</source>
        <translation>Projekt öffnen</translation>
    </message>
    <message>
        <source>Save project</source>
        <translation>Projekt speichern</translation>
    </message>
    <message>
        <source>Save project as..</source>
        <translation>Projekt speichern unter..</translation>
    </message>
    <message>
        <source>Export project</source>
        <translation>Projekt exportieren</translation>
    </message>
    <message>
        <source>Open point cloud</source>
        <translation>Punktwolke öffnen</translation>
    </message>
    <message>
        <source>Open raster</source>
        <translation>Rasterbild öffnen</translation>
    </message>
    <message>
        <source>Open WMS</source>
        <translation>WMS öffnen</translation>
    </message>
    <message>
        <source>Open video</source>
        <translation>Video öffnen</translation>
    </message>
    <message>
        <source>Open picture</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Select coordinate system</source>
        <translation>&amp;Koordinatensystem wählen</translation>
    </message>
    <message>
        <source>Poly cross section</source>
        <translation>Polygonaler Querschnitt</translation>
    </message>
    <message>
        <source>&amp;Cross section</source>
        <translation>&amp;Querschnitt</translation>
    </message>
    <message>
        <source>Cross section</source>
        <translation>Querschnitt</translation>
    </message>
    <message>
        <source>&amp;Distance</source>
        <translation>&amp;Abstand</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Abstand</translation>
    </message>
    <message>
        <source>&amp;Area 2D</source>
        <translation>&amp;Fläche 2D</translation>
    </message>
    <message>
        <source>Area 2D</source>
        <translation>Fläche 2D</translation>
    </message>
    <message>
        <source>Elevation</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>Define camera</source>
        <translation>Kamera festlegen</translation>
    </message>
    <message>
        <source>Create density map</source>
        <translation>Dichtekarte erstellen</translation>
    </message>
    <message>
        <source>Clea&amp;r cache</source>
        <translation>Cache &amp;leeren</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>Hot Keys</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>View perspective</source>
        <translation>Perspektivansicht</translation>
    </message>
    <message>
        <source>Split view &amp;vertical</source>
        <translation>Ansicht &amp;senkrecht teilen</translation>
    </message>
    <message>
        <source>Split view &amp;horizontal</source>
        <translation>Ansicht &amp;waagerecht teilen</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Vertical split</source>
        <translation>Senkrecht geteilt</translation>
    </message>
    <message>
        <source>Horizontal split</source>
        <translation>Waagerecht geteilt</translation>
    </message>
    <message>
        <source>Tiled split left</source>
        <translation>Gekachelt links</translation>
    </message>
    <message>
        <source>Tiled split right</source>
        <translation>Gekachelt rechts</translation>
    </message>
    <message>
        <source>Tiled split top</source>
        <translation>Gekachelt oben</translation>
    </message>
    <message>
        <source>Tiled split down</source>
        <translation>Gekachelt unten</translation>
    </message>
    <message>
        <source>Tiled split full</source>
        <translation>Vier Ansichten</translation>
    </message>
    <message>
        <source>&amp;Index</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Show graphic card information</source>
        <translation>Grafikkarteninformationen anzeigen</translation>
    </message>
    <message>
        <source>Sh&amp;ow data on trajectory point</source>
        <translation>Daten am Trajektorienpunkt &amp;zeigen</translation>
    </message>
    <message>
        <source>Reset photo/video windows&apos; positions</source>
        <translation>Positionen der Foto- und Videofenster zurücksetzen</translation>
    </message>
    <message>
        <source>Broken cross section</source>
        <translation>Gebrochener Querschnitt</translation>
    </message>
    <message>
        <source>&amp;Place point marker</source>
        <translation>Punktmarke &amp;setzen</translation>
    </message>
    <message>
        <source>Place s&amp;hape marker</source>
        <translation>&amp;Formmarke setzen</translation>
    </message>
    <message>
        <source>D&amp;elete marker</source>
        <translation>Marke &amp;löschen</translation>
    </message>
    <message>
        <source>Delete all markers</source>
        <translation>Alle Marken löschen</translation>
    </message>
    <message>
        <source>&amp;Cloud point size</source>
        <translation>&amp;Punktgröße</translation>
    </message>
    <message>
        <source>Cloud point size options</source>
        <translation>Optionen der Punktgröße</translation>
    </message>
    <message>
        <source>Haircross</source>
        <translation>Fadenkreuz</translation>
    </message>
    <message>
        <source>Snap control</source>
        <translation>Fangen</translation>
    </message>
    <message>
        <source>CenterOnPoint</source>
        <translation>AufPunktZentrieren</translation>
    </message>
    <message>
        <source>Center view on coords</source>
        <translation>Ansicht auf Koordinaten zentrieren</translation>
    </message>
    <message>
        <source>MAX</source>
        <translation>MAX</translation>
    </message>
    <message>
        <source>Texture
buffer</source>
        <translation>Textur-
puffer</translation>
    </message>
    <message>
        <source>Tile
queue</source>
        <translation>Kachel-
warteschlange</translation>
    </message>
    <message>
        <source>Show bounding box</source>
        <translation>Hüllquader zeigen</translation>
    </message>
    <message>
        <source>Show bounding sphere</source>
        <translation>Hüllkugel zeigen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Werkzeuge</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Application language will be changed to %1
after the next program start.</source>
        <translation>Die Sprache des Programms wird beim nächsten
Start auf %1 umgestellt.</translation>
    </message>
    <message>
        <source>Windows toolbar</source>
        <translation>Werkzeugleiste Fenster</translation>
    </message>
    <message>
        <source>Toggle Docks</source>
        <translation>Docks ein-/ausblenden</translation>
    </message>
    <message>
        <source>Measure toolbar</source>
        <translation>Werkzeugleiste Messen</translation>
    </message>
    <message>
        <source>Cross Section toolbar</source>
        <translation>Werkzeugleiste Querschnitt</translation>
    </message>
    <message>
        <source>Backward (Shift - fast, CTRL - slow)</source>
        <translation>Zurück (Umschalt - schnell, Strg - langsam)</translation>
    </message>
    <message>
        <source>Forward (Shift - fast, CTRL - slow)</source>
        <translation>Vorwärts (Umschalt - schnell, Strg - langsam)</translation>
    </message>
    <message>
        <source>Left (Shift - fast, CTRL - slow)</source>
        <translation>Links (Umschalt - schnell, Strg - langsam)</translation>
    </message>
    <message>
        <source>Right (Shift - fast, CTRL - slow)</source>
        <translation>Rechts (Umschalt - schnell, Strg - langsam)</translation>
    </message>
    <message>
        <source>Snap toolbar</source>
        <translation>Werkzeugleiste Fangen</translation>
    </message>
    <message>
        <source>Markers toolbar</source>
        <translation>Werkzeugleiste Marken</translation>
    </message>
    <message>
        <source>Document toolbar</source>
        <translation>Werkzeugleiste Dokument</translation>
    </message>
    <message>
        <source>Vexal Server toolbar</source>
        <translation>Werkzeugleiste Vexal-Server</translation>
    </message>
    <message>
        <source>Send current view coords</source>
        <translation>Koordinaten der Ansicht senden</translation>
    </message>
    <message>
        <source>Editor toolbar</source>
        <translation>Werkzeugleiste Editor</translation>
    </message>
    <message>
        <source>Points info toolbar</source>
        <translation>Werkzeugleiste Punktinformation</translation>
    </message>
    <message>
        <source>%1 was not opened: this kind of file is not supported yet</source>
        <translation>%1 wurde nicht geöffnet: diese Dateiart wird noch nicht unterstützt</translation>
    </message>
    <message>
        <source>Here comes function name</source>
        <translation>Hier steht der Funktionsname</translation>
    </message>
    <message>
        <source>Here comes app status commands</source>
        <translation>Hier stehen die Hinweise der Funktion</translation>
    </message>
    <message>
        <source>Here comes sum of points</source>
        <translation>Hier steht die Punktzahl</translation>
    </message>
    <message>
        <source>Here comes coordinate info</source>
        <translation>Hier stehen die Koordinaten</translation>
    </message>
    <message>
        <source>MoveRotate</source>
        <translation>BewegenDrehen</translation>
    </message>
    <message>
        <source>Ctrl+LMB - rotate, Ctrl+RMB - pan, Mouse wheel - zoom in/out, Ctrl+Mouse wheel - stereo adjust</source>
        <translation>Strg+LMT - drehen, Strg+RMT - verschieben, Mausrad - zoomen, Strg+Mausrad - Stereo einstellen</translation>
    </message>
    <message>
        <source>Ctrl+LMB - rotate, Ctrl+RMB - pan, Mouse wheel - zoom in/out</source>
        <translation>Strg+LMT - drehen, Strg+RMT - verschieben, Mausrad - zoomen</translation>
    </message>
    <message>
        <source>Error message</source>
        <translation>Fehlermeldung</translation>
    </message>
    <message>
        <source>Loading of project configuration was unsuccessful!</source>
        <translation>Das Projekt konnte nicht geladen werden!</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Deutsch</translation>
    </message>
</context>
<context>
    <name>StatusListModel</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
</context>
</TS>
