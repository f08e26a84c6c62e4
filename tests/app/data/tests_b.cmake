tavoni_add_test(data_entities_b_test LABEL unit
    SOURCES entities_b_support.h chat_collections_test.cpp quiz_collections_test.cpp book_collections_test.cpp
        play_event_collection_test.cpp earlier_rows_test.cpp
    LIBS app)
