<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>O programie</translation>
    </message>
    <message>
        <source>Designed and developed by Velkor Software</source>
        <translation>Zaprojektowany i opracowany przez Velkor Software</translation>
    </message>
    <message>
        <source>External licenses:</source>
        <translation>Licencje zewnętrzne:</translation>
    </message>
    <message>
        <source>Revision number: </source>
        <translation>Numer rewizji: </translation>
    </message>
    <message>
        <source>Program version: </source>
        <translation>Wersja programu: </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Point clouds has been modified. Do you want to exit application without update?</source>
        <translation>Chmury punktów zostały zmienione. Czy chcesz zakończyć program bez aktualizacji?</translation>
    </message>
    <message>
        <source>Do you want to exit application?</source>
        <translation>Czy chcesz zakończyć program?</translation>
    </message>
    <message>
        <source>Do you want to clear data in cache?</source>
        <translation>Czy chcesz usunąć dane z pamięci podręcznej?</translation>
    </message>
    <message>
        <source>Cache cleared.</source>
        <translation>Pamięć podręczna wyczyszczona.</translation>
    </message>
    <message>
        <source>There are still some files in cache directory. Please close all windows using cache directories except </source>
        <translation>W katalogu pamięci podręcznej pozostały pliki. Zamknij wszystkie okna używające katalogów pamięci podręcznej oprócz </translation>
    </message>
    <message>
        <source> before clearing cache.</source>
        <translation> przed czyszczeniem pamięci podręcznej.</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informacja</translation>
    </message>
    <message>
        <source>Not available in this version</source>
        <translation>Niedostępne w tej wersji</translation>
    </message>
    <message>
        <source>Display Options</source>
        <translation>Opcje wyświetlania</translation>
    </message>
    <message>
        <source>Clipping box </source>
        <translation>Prostopadłościan przycinający </translation>
    </message>
    <message>
        <source>Cross Section</source>
        <translation>Przekrój</translation>
    </message>
    <message>
        <source>Display mode</source>
        <translation>Tryb wyświetlania</translation>
    </message>
    <message>
        <source>Vexal</source>
        <translation>Vexal</translation>
    </message>
    <message>
        <source>New project</source>
        <translation>Nowy projekt</translation>
    </message>
    <message>
        <source>Open project</source>
        <translation>Otwórz projekt</translation>
    </message>
    <message>
        <source>Save project</source>
        <translation>Zapisz projekt</translation>
    </message>
    <message>
        <source>Save project as..</source>
        <translation>Zapisz projekt jako..</translation>
    </message>
    <message>
        <source>Export project</source>
        <translation>Eksportuj projekt</translation>
    </message>
    <message>
        <source>Open point cloud</source>
        <translation>Otwórz chmurę punktów</translation>
    </message>
    <message>
        <source>Open raster</source>
        <translation>Otwórz raster</translation>
    </message>
    <message>
        <source>Open WMS</source>
        <translation>Otwórz WMS</translation>
    </message>
    <message>
        <source>Open video</source>
        <translation>Otwórz film</translation>
    </message>
    <message>
        <source>Open picture</source>
        <translation>Otwórz zdjęcie</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Zakończ</translation>
    </message>
    <message>
        <source>&amp;Select coordinate system</source>
        <translation>&amp;Wybierz układ współrzędnych</translation>
    </message>
    <message>
        <source>Poly cross section</source>
        <translation>Przekrój łamany</translation>
    </message>
    <message>
        <source>&amp;Cross section</source>
        <translation>&amp;Przekrój</translation>
    </message>
    <message>
        <source>Cross section</source>
        <translation>Przekrój</translation>
    </message>
    <message>
        <source>&amp;Distance</source>
        <translation>&amp;Odległość</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Odległość</translation>
    </message>
    <message>
        <source>&amp;Area 2D</source>
        <translation>&amp;Powierzchnia 2D</translation>
    </message>
    <message>
        <source>Area 2D</source>
        <translation>Powierzchnia 2D</translation>
    </message>
    <message>
        <source>Elevation</source>
        <translation>Wysokość</translation>
    </message>
    <message>
        <source>Define camera</source>
        <translation>Zdefiniuj kamerę</translation>
    </message>
    <message>
        <source>Create density map</source>
        <translation>Utwórz mapę gęstości</translation>
    </message>
    <message>
        <source>Clea&amp;r cache</source>
        <translation>Wy&amp;czyść pamięć podręczną</translation>
    </message>
    <message>
        <source>&amp;Settings</source>
        <translation>&amp;Ustawienia</translation>
    </message>
    <message>
        <source>Hot Keys</source>
        <translation>Skróty klawiszowe</translation>
    </message>
    <message>
        <source>View perspective</source>
        <translation>Widok perspektywiczny</translation>
    </message>
    <message>
        <source>Split view &amp;vertical</source>
        <translation>Podziel widok &amp;pionowo</translation>
    </message>
    <message>
        <source>Split view &amp;horizontal</source>
        <translation>Podziel widok p&amp;oziomo</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Domyślny</translation>
    </message>
    <message>
        <source>Vertical split</source>
        <translation>Podział pionowy</translation>
    </message>
    <message>
        <source>Horizontal split</source>
        <translation>Podział poziomy</translation>
    </message>
    <message>
        <source>Tiled split left</source>
        <translation>Kafelki z lewej</translation>
    </message>
    <message>
        <source>Tiled split right</source>
        <translation>Kafelki z prawej</translation>
    </message>
    <message>
        <source>Tiled split top</source>
        <translation>Kafelki u góry</translation>
    </message>
    <message>
        <source>Tiled split down</source>
        <translation>Kafelki u dołu</translation>
    </message>
    <message>
        <source>Tiled split full</source>
        <translation>Cztery widoki</translation>
    </message>
    <message>
        <source>&amp;Index</source>
        <translation>&amp;Spis treści</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;O programie</translation>
    </message>
    <message>
        <source>Show graphic card information</source>
        <translation>Pokaż informacje o karcie graficznej</translation>
    </message>
    <message>
        <source>Sh&amp;ow data on trajectory point</source>
        <translation>Pokaż &amp;dane w punkcie trajektorii</translation>
    </message>
    <message>
        <source>Reset photo/video windows&apos; positions</source>
        <translation>Przywróć położenie okien zdjęć i filmów</translation>
    </message>
    <message>
        <source>Broken cross section</source>
        <translation>Przekrój łamany</translation>
    </message>
    <message>
        <source>&amp;Place point marker</source>
        <translation>&amp;Wstaw znacznik punktowy</translation>
    </message>
    <message>
        <source>Place s&amp;hape marker</source>
        <translation>Wstaw znacznik &amp;kształtu</translation>
    </message>
    <message>
        <source>D&amp;elete marker</source>
        <translation>&amp;Usuń znacznik</translation>
    </message>
    <message>
        <source>Delete all markers</source>
        <translation>Usuń wszystkie znaczniki</translation>
    </message>
    <message>
        <source>&amp;Cloud point size</source>
        <translation>&amp;Rozmiar punktów</translation>
    </message>
    <message>
        <source>Cloud point size options</source>
        <translation>Opcje rozmiaru punktów</translation>
    </message>
    <message>
        <source>Haircross</source>
        <translation>Krzyż nitkowy</translation>
    </message>
    <message>
        <source>Snap control</source>
        <translation>Przyciąganie</translation>
    </message>
    <message>
        <source>CenterOnPoint</source>
        <translation>WyśrodkujNaPunkcie</translation>
    </message>
    <message>
        <source>Center view on coords</source>
        <translation>Wyśrodkuj widok na współrzędnych</translation>
    </message>
    <message>
        <source>MAX</source>
        <translation>MAX</translation>
    </message>
    <message>
        <source>Texture
buffer</source>
        <translation>Bufor
tekstur</translation>
    </message>
    <message>
        <source>Tile
queue</source>
        <translation>Kolejka
kafli</translation>
    </message>
    <message>
        <source>Show bounding box</source>
        <translation>Pokaż prostopadłościan otaczający</translation>
    </message>
    <message>
        <source>Show bounding sphere</source>
        <translation>Pokaż sferę otaczającą</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Plik</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Narzędzia</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Widok</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Okno</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Pomo&amp;c</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>Application language will be changed to %1
after the next program start.</source>
        <translation>Język programu zostanie zmieniony na %1
po następnym uruchomieniu.</translation>
    </message>
    <message>
        <source>Windows toolbar</source>
        <translation>Pasek okien</translation>
    </message>
    <message>
        <source>Toggle Docks</source>
        <translation>Pokaż/ukryj panele</translation>
    </message>
    <message>
        <source>Measure toolbar</source>
        <translation>Pasek pomiarów</translation>
    </message>
    <message>
        <source>Cross Section toolbar</source>
        <translation>Pasek przekrojów</translation>
    </message>
    <message>
        <source>Backward (Shift - fast, CTRL - slow)</source>
        <translation>Do tyłu (Shift - szybko, Ctrl - wolno)</translation>
    </message>
    <message>
        <source>Forward (Shift - fast, CTRL - slow)</source>
        <translation>Do przodu (Shift - szybko, Ctrl - wolno)</translation>
    </message>
    <message>
        <source>Left (Shift - fast, CTRL - slow)</source>
        <translation>W lewo (Shift - szybko, Ctrl - wolno)</translation>
    </message>
    <message>
        <source>Right (Shift - fast, CTRL - slow)</source>
        <translation>W prawo (Shift - szybko, Ctrl - wolno)</translation>
    </message>
    <message>
        <source>Snap toolbar</source>
        <translation>Pasek przyciągania</translation>
    </message>
    <message>
        <source>Markers toolbar</source>
        <translation>Pasek znaczników</translation>
    </message>
    <message>
        <source>Document toolbar</source>
        <translation>Pasek dokumentu</translation>
    </message>
    <message>
        <source>Vexal Server toolbar</source>
        <translation>Pasek serwera Vexal</translation>
    </message>
    <message>
        <source>Send current view coords</source>
        <translation>Wyślij współrzędne widoku</translation>
    </message>
    <message>
        <source>Editor toolbar</source>
        <translation>Pasek edytora</translation>
    </message>
    <message>
        <source>Points info toolbar</source>
        <translation>Pasek informacji o punktach</translation>
    </message>
    <message>
        <source>%1 was not opened: this kind of file is not supported yet</source>
        <translation>Nie otwarto %1: ten rodzaj pliku nie jest jeszcze obsługiwany</translation>
    </message>
    <message>
        <source>Here comes function name</source>
        <translation>Tu pojawia się nazwa funkcji</translation>
    </message>
    <message>
        <source>Here comes app status commands</source>
        <translation>Tu pojawiają się polecenia funkcji</translation>
    </message>
    <message>
        <source>Here comes sum of points</source>
        <translation>Tu pojawia się liczba punktów</translation>
    </message>
    <message>
        <source>Here comes coordinate info</source>
        <translation>Tu pojawiają się współrzędne</translation>
    </message>
    <message>
        <source>MoveRotate</source>
        <translation>PrzesuńObróć</translation>
    </message>
    <message>
        <source>Ctrl+LMB - rotate, Ctrl+RMB - pan, Mouse wheel - zoom in/out, Ctrl+Mouse wheel - stereo adjust</source>
        <translation>Ctrl+LPM - obrót, Ctrl+PPM - przesunięcie, kółko myszy - powiększenie, Ctrl+kółko myszy - regulacja stereo</translation>
    </message>
    <message>
        <source>Ctrl+LMB - rotate, Ctrl+RMB - pan, Mouse wheel - zoom in/out</source>
        <translation>Ctrl+LPM - obrót, Ctrl+PPM - przesunięcie, kółko myszy - powiększenie</translation>
    </message>
    <message>
        <source>Error message</source>
        <translation>Komunikat o błędzie</translation>
    </message>
    <message>
        <source>Loading of project configuration was unsuccessful!</source>
        <translation>Wczytanie konfiguracji projektu nie powiodło się!</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Polski</translation>
    </message>
</context>
<context>
    <name>StatusListModel</name>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
</context>
</TS>
